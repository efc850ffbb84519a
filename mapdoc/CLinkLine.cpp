/*
 * Gives a relation line its defaults. The default text and its style codes are built once, on
 * first use, and InitDefaults assigns them to every line it resets.
 */
#include "mapdoc/CLinkLine.h"

#include "mapdoc/MapSettings.h"
#include "mapdoc/MapText.h"
#include "platform/base/CodePage.h"

namespace {

// Pools hold thousands of records: their default texts are converted once.
const CString& DefaultText()
{
    static const CString text = Gbk("关联线文字");
    return text;
}

const CString& DefaultStyle()
{
    // The style is built for the default text in the same 0xC0C0C0 that InitDefaults gives Color.
    static const CString style = BuildLineStyleCodes(DefaultText(), 0xC0C0C0);
    return style;
}

} // namespace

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
    Text = DefaultText();
    Style = DefaultStyle();
}
