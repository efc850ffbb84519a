/*
 * Moves the control's whole content to and from RTF or plain text through the two stream callbacks
 * below. The formatting calls read or change the selection's character and paragraph format by
 * filling the mask with only the attributes in question, so each call leaves the others alone.
 */
#include "controls/CAutoRichEditCtrl.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The text being streamed in, handed out from its front in the pieces the control asks for.
struct Source {
    const char* bytes = nullptr;
    size_t left = 0;
};

DWORD ReadFromSource(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    auto* source = reinterpret_cast<Source*>(cookie);
    // Hands out at most what is left, and nothing for a negative request; returning 0 with a zero
    // count ends the stream. With 10000 bytes and requests of 4096, the pieces are 4096, 4096,
    // 1808, then 0.
    const size_t count = std::min(source->left, static_cast<size_t>(std::max<LONG>(size, 0)));
    std::memcpy(buffer, source->bytes, count);
    source->bytes += count;
    source->left -= count;
    *done = static_cast<LONG>(count);
    return 0;
}

DWORD AppendToString(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    auto* out = reinterpret_cast<std::string*>(cookie);
    // Takes every byte offered and reports all of them as written, so the control never sees a
    // short write.
    out->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(std::max<LONG>(size, 0)));
    *done = size;
    return 0;
}

} // namespace

CString CAutoRichEditCtrl::GetRTF()
{
    std::string out;
    EDITSTREAM stream;
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&out);
    stream.pfnCallback = &AppendToString;
    StreamOut(SF_RTF, stream);
    return CString(out.c_str());
}

bool CAutoRichEditCtrl::StreamText(const CString& text, UINT format)
{
    // The source points into the buffer of text, which lives until StreamIn returns, and the
    // streaming runs within that call.
    Source source{text.GetString(), static_cast<size_t>(text.GetLength())};
    EDITSTREAM stream;
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = &ReadFromSource;
    StreamIn(static_cast<int>(format), stream);
    return stream.dwError == 0;
}

bool CAutoRichEditCtrl::SetRTF(const CString& rtf) { return StreamText(rtf, SF_RTF); }

bool CAutoRichEditCtrl::SetText(const CString& text) { return StreamText(text, SF_TEXT); }

bool CAutoRichEditCtrl::HasEffect(DWORD effect)
{
    CHARFORMAT format;
    format.dwMask = effect;
    GetSelectionCharFormat(format);
    return (format.dwMask & effect) && (format.dwEffects & effect);
}

void CAutoRichEditCtrl::ToggleEffect(DWORD effect)
{
    CHARFORMAT format;
    format.dwMask = effect;
    GetSelectionCharFormat(format);
    // The mask comes back with the effect bit only when the whole selection agrees on it. Then the
    // effect is flipped; otherwise it is set everywhere, so a half-bold selection becomes all
    // bold.
    const bool uniform = (format.dwMask & effect) != 0;
    if (uniform)
        format.dwEffects ^= effect;
    else
        format.dwEffects |= effect;
    format.dwMask = effect;
    SetSelectionCharFormat(format);
}

void CAutoRichEditCtrl::ToggleBullet()
{
    PARAFORMAT format;
    format.dwMask = PFM_NUMBERING | PFM_OFFSET | PFM_STARTINDENT;
    GetParaFormat(format);
    // Turning bullets on gives a hanging offset of 4 only when none is set, and otherwise changes
    // just the numbering so existing indents stay. Turning them off clears the numbering and both
    // indents.
    if (format.wNumbering != PFN_BULLET) {
        format.wNumbering = PFN_BULLET;
        if (format.dxOffset == 0) {
            format.dxOffset = 4;
            format.dwMask = PFM_NUMBERING | PFM_OFFSET | PFM_STARTINDENT;
        } else {
            format.dwMask = PFM_NUMBERING;
        }
    } else {
        format.wNumbering = 0;
        format.dxOffset = 0;
        format.dxStartIndent = 0;
        format.dwMask = PFM_NUMBERING | PFM_OFFSET | PFM_STARTINDENT;
    }
    SetParaFormat(format);
}

void CAutoRichEditCtrl::SetColour(COLORREF colour)
{
    CHARFORMAT format;
    format.dwMask = CFM_COLOR;
    format.dwEffects = 0;  // no automatic colour
    format.crTextColor = colour;
    SetSelectionCharFormat(format);
}

void CAutoRichEditCtrl::SetFontSize(int points)
{
    CHARFORMAT format;
    format.dwMask = CFM_SIZE;
    // Character height is in twips, 20 per point: 12 points gives 240.
    format.yHeight = points * 20;
    SetSelectionCharFormat(format);
}

int CAutoRichEditCtrl::GetFontSize()
{
    CHARFORMAT format;
    format.dwMask = CFM_SIZE;
    GetSelectionCharFormat(format);
    // Integer division drops fractions of a point: 250 twips reads as 12.
    return static_cast<int>(format.yHeight / 20);
}
