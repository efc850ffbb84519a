/*
 * Implements the document edit's style changes by reading the selection's or paragraph's current
 * format, then setting a format whose mask names only the attribute being changed. It also moves
 * the whole content in and out through the rich edit's stream calls. Two callbacks connect those
 * calls to std::string: one appends each block the control hands out, and the other copies
 * successive slices of a string, keeping its read position in a small cursor.
 */
#include "pages/DocumentEdit.h"

#include <algorithm>
#include <cstring>

namespace {

// Character heights are in twips, twenty to a point, so 12 points are 240 twips.
constexpr LONG kTwipsPerPoint = 20;

// The read cursor over the bytes being streamed in, built on StreamIn's stack for the length of
// that one call.
struct InStream {
    const std::string* bytes = nullptr;
    size_t at = 0;
};

DWORD ReadIn(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    auto* in = reinterpret_cast<InStream*>(cookie);
    // Gives at most `size` bytes of what remains, counting a negative size as zero; once `at`
    // reaches the end it reports 0 bytes, which ends the stream. Ten bytes read with size 4 come
    // out as 4, 4, 2, then 0.
    const size_t n = std::min(static_cast<size_t>(std::max<LONG>(size, 0)), in->bytes->size() - in->at);
    std::memcpy(buffer, in->bytes->data() + in->at, n);
    in->at += n;
    *done = static_cast<LONG>(n);
    return 0;
}

DWORD WriteOut(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    // Every block handed out is appended whole and reported as taken; returning 0 tells the
    // control there was no error.
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer),
                                                   static_cast<size_t>(std::max<LONG>(size, 0)));
    *done = size;
    return 0;
}

} // namespace

void DocumentEdit::ToggleEffect(DWORD mask, DWORD effect)
{
    CHARFORMAT format;
    GetSelectionCharFormat(format);
    // The rich edit clears a mask bit when the selection is mixed, so only a selection that has
    // the effect throughout counts; a mixed one gets the effect set.
    const bool allHaveIt = (format.dwMask & mask) != 0 && (format.dwEffects & effect) != 0;
    CHARFORMAT change;
    // Only this one mask bit is set, so every other attribute of the selection stays as it is.
    change.dwMask = mask;
    change.dwEffects = allHaveIt ? 0 : effect;
    SetSelectionCharFormat(change);
}

void DocumentEdit::ToggleBullet()
{
    PARAFORMAT para;
    para.dwMask = PFM_NUMBERING;
    GetParaFormat(para);
    // The same rule applies to paragraphs: only paragraphs that are uniformly bulleted lose the
    // bullet, and mixed or plain ones gain it.
    const bool bulleted = (para.dwMask & PFM_NUMBERING) != 0 && para.wNumbering == PFN_BULLET;
    PARAFORMAT change;
    change.dwMask = PFM_NUMBERING;
    change.wNumbering = bulleted ? 0 : PFN_BULLET;
    SetParaFormat(change);
}

void DocumentEdit::SetColour(COLORREF colour)
{
    CHARFORMAT change;
    change.dwMask = CFM_COLOR;
    change.dwEffects = 0;  // an explicit colour, not the automatic one
    change.crTextColor = colour;
    SetSelectionCharFormat(change);
}

int DocumentEdit::GetFontSize() const
{
    CHARFORMAT format;
    GetSelectionCharFormat(format);
    // Integer division drops any half point, so 230 twips (11.5 points) reads as 11.
    return static_cast<int>(format.yHeight / kTwipsPerPoint);
}

void DocumentEdit::SetFontSize(int points)
{
    CHARFORMAT change;
    change.dwMask = CFM_SIZE;
    change.yHeight = static_cast<LONG>(points) * kTwipsPerPoint;
    SetSelectionCharFormat(change);
}

std::string DocumentEdit::GetRTF()
{
    std::string out;
    EDITSTREAM stream;
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&out);
    stream.pfnCallback = &WriteOut;
    StreamOut(SF_RTF, stream);
    return out;
}

void DocumentEdit::StreamIn(UINT format, const std::string& bytes)
{
    InStream in{&bytes, 0};
    EDITSTREAM stream;
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&in);
    stream.pfnCallback = &ReadIn;
    CRichEditCtrl::StreamIn(static_cast<int>(format), stream);
}

void DocumentEdit::SetRTF(const std::string& rtf) { StreamIn(SF_RTF, rtf); }

void DocumentEdit::SetText(const std::string& text) { StreamIn(SF_TEXT, text); }
