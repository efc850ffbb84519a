#include "mapdoc/CNodeArm.h"

#include "mapdoc/MapText.h"
#include "platform/base/CodePage.h"

namespace {

// Pools hold thousands of records: their default texts are converted once.
const CString& DefaultText()
{
    static const CString text = Gbk("连接字");
    return text;
}

const CString& DefaultStyle()
{
    static const CString style = BuildLineStyleCodes(DefaultText(), 0);
    return style;
}

} // namespace

void CNodeArm::InitDefaults()
{
    Target = nullptr;
    InUse = 0;
    Text = DefaultText();
    Style = DefaultStyle();
    for (int& word : Geometry)
        word = 0;
}
