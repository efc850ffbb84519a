#include "pages/CChildFrame6.h"

#include "pages/PageHost.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"

#include <string_view>

IMPLEMENT_DYNCREATE(CChildFrame6, TextItemFrame)

CChildFrame6::CChildFrame6() : TextItemFrame(pages::kSaveDocument, "新建文档") {}

namespace pages {

void StartDocumentView(CChildView6& view, PageHost* host)
{
    view.m_edit.SetFontSize(14);
    view.m_edit.SetModify(FALSE);
    view.mainFrame = host;
}

} // namespace pages

BOOL CChildFrame6::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context)
{
    if (!TextItemFrame::OnCreateClient(cs, context))
        return FALSE;
    pages::StartDocumentView(m_view, pages::FindPageHost(this));
    return TRUE;
}

namespace {

bool IsLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether an RTF text is whole: its outermost group closes, and nothing but spaces and line ends
// follows it. Escaped braces are text; no RTF the program writes holds binary data.
StoredTextReading RtfReading(std::string_view rtf)
{
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{')
            ++depth;
        if (c != '}' || --depth > 0)
            continue;
        for (size_t after = i + 1; after < rtf.size(); ++after) {
            if (!IsLineSpace(rtf[after]))
                return {StoredTextReading::Cause::Malformed, after};
        }
        return {StoredTextReading::Cause::Whole, rtf.size()};
    }
    return {StoredTextReading::Cause::CutShort, rtf.size()};
}

} // namespace

StoredTextReading CChildFrame6::SetContent(const CString& text)
{
    const std::string_view stored = text.view();
    // Documents kept before they were rich text hold plain text.
    const bool rtf = stored.substr(0, 5) == "{\\rtf";
    // Those plain texts were kept as an edit control held them, pasted control characters
    // included; the RTF writer never writes one.
    const auto controls = rtf ? TextByteFault::ControlBytes::AreFaults : TextByteFault::ControlBytes::AreText;
    StoredTextReading reading = StoredTextReading::UpTo(TextByteFault::FirstIn(stored, controls));
    if (reading.Whole() && rtf)
        reading = RtfReading(stored);
    // What lies before the first byte that cannot be read is shown; a text cut short gives what
    // it holds.
    const std::string readable(stored.substr(0, reading.at));
    if (rtf)
        m_view.SetRTF(readable);
    else
        m_view.Edit().SetText(readable);
    return reading;
}

CString CChildFrame6::Content() { return CString(m_view.GetRTF()); }
