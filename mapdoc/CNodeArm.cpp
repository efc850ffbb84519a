#include "mapdoc/CNodeArm.h"

#include "mapdoc/MapText.h"
#include "platform/base/CodePage.h"

void CNodeArm::InitDefaults()
{
    Target = nullptr;
    InUse = 0;
    Text = Gbk("连接字");
    Style = BuildLineStyleCodes(Text, 0);
    for (int& word : Geometry)
        word = 0;
}
