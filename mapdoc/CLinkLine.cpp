#include "mapdoc/CLinkLine.h"

#include "mapdoc/MapSettings.h"
#include "mapdoc/MapText.h"
#include "platform/base/CodePage.h"

void CLinkLine::InitDefaults()
{
    Start = nullptr;
    End = nullptr;
    for (int& word : Geometry)
        word = 0;
    SSht = SGap = ESht = EGap = 0;
    InUse = 0;
    LineType = 1;
    Type = 0;
    Font = DefaultFontFace();
    Size = 100;
    LineColor = 0xC0C0C0;
    Color = 0xC0C0C0;
    Text = Gbk("关联线文字");
    Style = BuildLineStyleCodes(Text, Color);
}
