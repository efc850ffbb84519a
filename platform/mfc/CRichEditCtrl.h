/*
 * AfxInitRichEdit2 registers the control class, and both creation methods call it first, so a
 * CRichEditCtrl needs no earlier setup. Every other method sends one message to m_hWnd. Selection
 * uses the EX messages that take a CHARRANGE, formats use EM_GETCHARFORMAT/EM_SETCHARFORMAT with
 * an SCF_ scope, and printing uses EM_FORMATRANGE. The two text readers size a std::string from
 * the character count and trim it to what the control copied.
 */
#pragma once
// The framework's rich edit control: thin calls over the control's messages.
#include "platform/controls/RichEdit.h"
#include "platform/mfc/CWnd.h"

#include "platform/base/CString.h"

// Registers the rich edit class; true once it is there.
inline BOOL AfxInitRichEdit2()
{
    controls::RegisterRichEdit();
    return TRUE;
}

class CRichEditCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        AfxInitRichEdit2();
        return CWnd::CreateEx(0, RICHEDIT_CLASS, "", style | WS_CHILD, rect, parent, id);
    }
    BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        AfxInitRichEdit2();
        return CWnd::CreateEx(exStyle, RICHEDIT_CLASS, "", style | WS_CHILD, rect, parent, id);
    }

    // Text and selection
    long GetTextLength() const { return static_cast<long>(SendMessage(WM_GETTEXTLENGTH)); }
    void GetSel(long& start, long& end) const
    {
        CHARRANGE range;
        // EM_EXGETSEL fills a CHARRANGE of LONGs, so positions are not cut to 16 bits.
        SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
        start = range.cpMin;
        end = range.cpMax;
    }
    void GetSel(CHARRANGE& range) const { SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range)); }
    void SetSel(long start, long end)
    {
        CHARRANGE range;
        range.cpMin = start;
        range.cpMax = end;
        SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    }
    void SetSel(CHARRANGE& range) { SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range)); }
    CString GetSelText() const
    {
        CHARRANGE range;
        GetSel(range);
        // Two bytes per character plus one for the terminator leaves room for double-byte text;
        // e.g. a selection from 3 to 8 gets an 11-byte buffer. A reversed range is clamped to zero
        // characters.
        std::string buffer(static_cast<size_t>(std::max<LONG>(0, range.cpMax - range.cpMin)) * 2 + 1, '\0');
        const LRESULT n = SendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()));
        // EM_GETSELTEXT returns the count copied without the terminator, so the string is trimmed
        // to it.
        buffer.resize(static_cast<size_t>(n));
        return CString(buffer.c_str());
    }
    long GetTextRange(int first, int last, CString& text) const
    {
        TEXTRANGEA range;
        range.chrg.cpMin = first;
        range.chrg.cpMax = last;
        // Sized the same way as GetSelText: first 10 and last 14 give 4 characters and a 9-byte
        // buffer.
        std::string buffer(static_cast<size_t>(std::max(0, last - first)) * 2 + 1, '\0');
        range.lpstrText = buffer.data();
        // The count copied, without the terminator, is both the trim length and the method's
        // result.
        const LRESULT n = SendMessage(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
        buffer.resize(static_cast<size_t>(n));
        text = CString(buffer.c_str());
        return static_cast<long>(n);
    }
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE)
    {
        // canUndo TRUE lets Undo take the replacement back.
        SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
    }
    // 0 sets the control's default limit.
    void LimitText(long chars = 0) { SendMessage(EM_EXLIMITTEXT, 0, chars); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    void HideSelection(BOOL hide, BOOL) { SendMessage(EM_HIDESELECTION, hide); }
    COLORREF SetBackgroundColor(BOOL useSystem, COLORREF colour)
    {
        // A nonzero useSystem uses the system window colour and ignores colour. Returns the
        // previous colour.
        return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, useSystem, static_cast<LPARAM>(colour)));
    }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    // The EX form takes the index in lParam, so it works past 64K characters.
    long LineFromChar(long index) const { return static_cast<long>(SendMessage(EM_EXLINEFROMCHAR, 0, index)); }
    // -1 means the line holding the caret.
    int LineIndex(int line = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line))); }
    int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE)); }
    // The message takes horizontal characters in wParam and lines in lParam, the reverse of this
    // method's order.
    void LineScroll(int lines, int chars = 0) { SendMessage(EM_LINESCROLL, static_cast<WPARAM>(chars), lines); }

    // Editing
    BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
    BOOL CanRedo() const { return static_cast<BOOL>(SendMessage(EM_CANREDO)); }
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
    BOOL Redo() { return static_cast<BOOL>(SendMessage(EM_REDO)); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
    void Cut() { SendMessage(WM_CUT); }
    void Copy() { SendMessage(WM_COPY); }
    void Paste() { SendMessage(WM_PASTE); }
    void Clear() { SendMessage(WM_CLEAR); }
    // 0 asks whether any pasteable format is on the clipboard.
    BOOL CanPaste(UINT format = 0) const { return static_cast<BOOL>(SendMessage(EM_CANPASTE, format)); }
    // Pastes the clipboard in `format` only (CF_TEXT: the plain text, whatever else it holds).
    void PasteSpecial(UINT format, DWORD aspect = 0, void* metafile = nullptr)
    {
        (void)aspect;
        (void)metafile;
        SendMessage(EM_PASTESPECIAL, format, 0);
    }
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }

    // Formats
    DWORD GetSelectionCharFormat(CHARFORMAT& format) const
    {
        // Returns the mask of attributes that are the same across the whole selection. The caller
        // must set format's cbSize so the control knows which structure it got.
        return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
    }
    DWORD GetSelectionCharFormat(CHARFORMAT2& format) const
    {
        return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
    }
    // SCF_DEFAULT reads the format that new text gets.
    DWORD GetDefaultCharFormat(CHARFORMAT& format) const
    {
        return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)));
    }
    BOOL SetSelectionCharFormat(CHARFORMAT& format)
    {
        return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
    }
    BOOL SetSelectionCharFormat(CHARFORMAT2& format)
    {
        return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
    }
    BOOL SetDefaultCharFormat(CHARFORMAT& format)
    {
        return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)));
    }
    BOOL SetWordCharFormat(CHARFORMAT& format)
    {
        // With SCF_WORD the format goes to the selected word, or to the word at the caret when
        // nothing is selected.
        return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, reinterpret_cast<LPARAM>(&format)));
    }
    DWORD GetParaFormat(PARAFORMAT& format) const
    {
        // Reads the paragraph format of the current selection.
        return static_cast<DWORD>(SendMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format)));
    }
    BOOL SetParaFormat(PARAFORMAT& format)
    {
        return static_cast<BOOL>(SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format)));
    }

    // Events
    DWORD GetEventMask() const { return static_cast<DWORD>(SendMessage(EM_GETEVENTMASK)); }
    // Returns the previous mask. Only events in the mask reach the parent as EN_ notifications.
    DWORD SetEventMask(DWORD mask) { return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask))); }

    // Streams
    long StreamIn(int format, EDITSTREAM& stream)
    {
        // format is SF_TEXT or SF_RTF, possibly with flags. The control reads through stream's
        // callback, and the result is the number of characters read.
        return static_cast<long>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&stream)));
    }
    long StreamOut(int format, EDITSTREAM& stream)
    {
        return static_cast<long>(SendMessage(EM_STREAMOUT, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&stream)));
    }
    // How many pictures the last RTF stream-in left out.
    int GetOmittedPictures() const { return static_cast<int>(SendMessage(EM_GETOMITTEDPICTURES)); }

    // Printing
    long FormatRange(FORMATRANGE* range, BOOL display = TRUE)
    {
        // display FALSE only measures. Returns the index of the first character that did not fit,
        // which is where the next page starts. A null range frees the control's cached formatting.
        return static_cast<long>(SendMessage(EM_FORMATRANGE, display, reinterpret_cast<LPARAM>(range)));
    }
    // Draws the band that the last FormatRange measured.
    BOOL DisplayBand(RECT* band) { return static_cast<BOOL>(SendMessage(EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(band))); }
    BOOL SetTargetDevice(HDC dc, long lineWidth)
    {
        // lineWidth is in twips and sets where lines wrap when dc is a device such as a printer.
        return static_cast<BOOL>(SendMessage(EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(dc), lineWidth));
    }
};
