/*
 * Declares the message numbers, notification codes, flag bits and record layouts that callers use
 * to drive the rich edit control. A caller fills a record such as CHARFORMAT, PARAFORMAT or
 * EDITSTREAM, sets its mask bits to say which fields are meant, and passes its address with the
 * matching EM_ message. The ENM_ bits in the event mask ask for EN_ notifications, which arrive
 * through WM_NOTIFY in the MSGFILTER, ENLINK and SELCHANGE records. Records that have an extended
 * form carry cbSize, set by their initializer or constructor, so the receiver can tell which
 * layout it got.
 */
#pragma once
// The rich edit control ("RichEdit20A"): its EM_ messages, EN_ notifications and the records they
// carry (CHARFORMAT, PARAFORMAT, EDITSTREAM, ...). Text crosses the message boundary in code page 936;
// inside, the control keeps a richtext::Document and counts positions in characters.
#include "platform/controls/ControlStyles.h"
#include "platform/window/WinUser.h"

// Window class name used to create the control; RegisterRichEdit registers this name.
constexpr const char* RICHEDIT_CLASS = "RichEdit20A";

// Messages
constexpr UINT EM_CANPASTE = WM_USER + 50;
constexpr UINT EM_DISPLAYBAND = WM_USER + 51;
// EM_ codes are offsets from WM_USER, a range each window class gives its own meaning, so these
// numbers mean rich edit messages only when sent to a window of this class.
constexpr UINT EM_EXGETSEL = WM_USER + 52;
constexpr UINT EM_EXLIMITTEXT = WM_USER + 53;
constexpr UINT EM_EXLINEFROMCHAR = WM_USER + 54;
constexpr UINT EM_EXSETSEL = WM_USER + 55;
constexpr UINT EM_FORMATRANGE = WM_USER + 57;
constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
constexpr UINT EM_GETEVENTMASK = WM_USER + 59;
constexpr UINT EM_GETPARAFORMAT = WM_USER + 61;
constexpr UINT EM_GETSELTEXT = WM_USER + 62;
constexpr UINT EM_HIDESELECTION = WM_USER + 63;
constexpr UINT EM_PASTESPECIAL = WM_USER + 64;
constexpr UINT EM_SETBKGNDCOLOR = WM_USER + 67;
constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
constexpr UINT EM_SETEVENTMASK = WM_USER + 69;
constexpr UINT EM_SETPARAFORMAT = WM_USER + 71;
constexpr UINT EM_SETTARGETDEVICE = WM_USER + 72;
constexpr UINT EM_STREAMIN = WM_USER + 73;
constexpr UINT EM_STREAMOUT = WM_USER + 74;
constexpr UINT EM_GETTEXTRANGE = WM_USER + 75;
constexpr UINT EM_REDO = WM_USER + 84;
constexpr UINT EM_CANREDO = WM_USER + 85;
constexpr UINT EM_AUTOURLDETECT = WM_USER + 91;
constexpr UINT EM_GETAUTOURLDETECT = WM_USER + 92;
// This control's own message, beside the usual ones: how many pictures the last RTF stream-in
// left out, since the control holds text only (0 after any other stream-in).
constexpr UINT EM_GETOMITTEDPICTURES = WM_USER + 0x0500;

// Notifications (WM_NOTIFY) and the event mask that asks for them.
constexpr UINT EN_MSGFILTER = 0x0700;
constexpr UINT EN_SELCHANGE = 0x0702;
constexpr UINT EN_LINK = 0x070B;
// ENM_NONE clears the mask; the others are separate bits to OR together, e.g. ENM_SELCHANGE |
// ENM_LINK gives 0x04080000.
constexpr DWORD ENM_NONE = 0;
constexpr DWORD ENM_CHANGE = 0x00000001;
constexpr DWORD ENM_UPDATE = 0x00000002;
constexpr DWORD ENM_SCROLL = 0x00000004;
constexpr DWORD ENM_KEYEVENTS = 0x00010000;
constexpr DWORD ENM_MOUSEEVENTS = 0x00020000;
constexpr DWORD ENM_SELCHANGE = 0x00080000;
constexpr DWORD ENM_LINK = 0x04000000;

// Streams
constexpr UINT SF_TEXT = 0x0001;
// SFF_SELECTION (0x8000) lies outside the format bits, so it can be OR'd onto SF_TEXT or SF_RTF,
// e.g. SF_RTF | SFF_SELECTION is 0x8002.
constexpr UINT SF_RTF = 0x0002;
constexpr UINT SFF_SELECTION = 0x8000;

using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done);
// Passed with EM_STREAMIN or EM_STREAMOUT; the callback type gives it the cookie, a byte buffer of
// size bytes and a LONG through which it reports how many bytes it handled.
struct EDITSTREAM {
    DWORD_PTR dwCookie = 0;
    DWORD dwError = 0;
    EDITSTREAMCALLBACK pfnCallback = nullptr;
};

// Character formats
constexpr UINT SCF_DEFAULT = 0x0000;
// SCF_DEFAULT is zero, so passing none of the other flags selects the default case.
constexpr UINT SCF_SELECTION = 0x0001;
constexpr UINT SCF_WORD = 0x0002;
constexpr UINT SCF_ALL = 0x0004;
// CFM_ bits in dwMask say which CHARFORMAT fields are meant; for the first six effects the CFE_
// bit in dwEffects has the same value as its CFM_ bit, e.g. CFM_ITALIC and CFE_ITALIC are both
// 0x2, and CFE_AUTOCOLOR shares 0x40000000 with CFM_COLOR.
constexpr DWORD CFM_BOLD = 0x00000001;
constexpr DWORD CFM_ITALIC = 0x00000002;
constexpr DWORD CFM_UNDERLINE = 0x00000004;
constexpr DWORD CFM_STRIKEOUT = 0x00000008;
constexpr DWORD CFM_PROTECTED = 0x00000010;
constexpr DWORD CFM_LINK = 0x00000020;
constexpr DWORD CFM_CHARSET = 0x08000000;
constexpr DWORD CFM_OFFSET = 0x10000000;
constexpr DWORD CFM_FACE = 0x20000000;
constexpr DWORD CFM_COLOR = 0x40000000;
constexpr DWORD CFM_SIZE = 0x80000000;
constexpr DWORD CFE_BOLD = 0x0001;
constexpr DWORD CFE_ITALIC = 0x0002;
constexpr DWORD CFE_UNDERLINE = 0x0004;
constexpr DWORD CFE_STRIKEOUT = 0x0008;
constexpr DWORD CFE_PROTECTED = 0x0010;
constexpr DWORD CFE_LINK = 0x0020;
constexpr DWORD CFE_AUTOCOLOR = 0x40000000;
constexpr DWORD CFM_EFFECTS = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT | CFE_PROTECTED | CFM_LINK;
// Joins the effect bits with the size, face, offset and charset bits, covering every CHARFORMAT
// field this header defines a mask bit for.
constexpr DWORD CFM_ALL = CFM_EFFECTS | CFM_SIZE | CFM_FACE | CFM_OFFSET | CFM_CHARSET;
constexpr int LF_FACESIZE_RICH = 32;

// szFaceName holds at most 31 bytes plus the terminating zero.
struct CHARFORMATA {
    UINT cbSize = sizeof(CHARFORMATA);
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    LONG yHeight = 0;  // twips
    LONG yOffset = 0;
    COLORREF crTextColor = 0;
    BYTE bCharSet = 0;
    BYTE bPitchAndFamily = 0;
    char szFaceName[LF_FACESIZE_RICH] = {};
};
// The constructor overwrites the base's cbSize with the larger size, so a CHARFORMAT2 passed where
// a CHARFORMAT is expected still tells the receiver which layout it has.
struct CHARFORMAT2A : CHARFORMATA {
    CHARFORMAT2A() { cbSize = sizeof(CHARFORMAT2A); }
    WORD wWeight = 0;
    SHORT sSpacing = 0;
    COLORREF crBackColor = 0;
    DWORD lcid = 0;
    DWORD dwReserved = 0;
    SHORT sStyle = 0;
    WORD wKerning = 0;
    BYTE bUnderlineType = 0;
    BYTE bAnimation = 0;
    BYTE bRevAuthor = 0;
    BYTE bReserved1 = 0;
};
using CHARFORMAT = CHARFORMATA;
using CHARFORMAT2 = CHARFORMAT2A;

// Paragraph formats
constexpr DWORD PFM_STARTINDENT = 0x00000001;
// PFM_ bits in dwMask pick the PARAFORMAT fields that count; PFN_BULLET belongs in wNumbering and
// the PFA_ values in wAlignment.
constexpr DWORD PFM_RIGHTINDENT = 0x00000002;
constexpr DWORD PFM_OFFSET = 0x00000004;
constexpr DWORD PFM_ALIGNMENT = 0x00000008;
constexpr DWORD PFM_TABSTOPS = 0x00000010;
constexpr DWORD PFM_NUMBERING = 0x00000020;
constexpr DWORD PFM_OFFSETINDENT = 0x80000000;
constexpr WORD PFN_BULLET = 1;
constexpr WORD PFA_LEFT = 1;
constexpr WORD PFA_RIGHT = 2;
constexpr WORD PFA_CENTER = 3;
constexpr WORD PFA_JUSTIFY = 4;
constexpr int MAX_TAB_STOPS = 32;

struct PARAFORMAT {
    UINT cbSize = sizeof(PARAFORMAT);
    DWORD dwMask = 0;
    WORD wNumbering = 0;
    WORD wEffects = 0;
    LONG dxStartIndent = 0;
    LONG dxRightIndent = 0;
    LONG dxOffset = 0;
    WORD wAlignment = 0;
    // Number of leading rgxTabs entries in use, which the array bounds to at most MAX_TAB_STOPS
    // (32).
    SHORT cTabCount = 0;
    LONG rgxTabs[MAX_TAB_STOPS] = {};
};
struct PARAFORMAT2 : PARAFORMAT {
    PARAFORMAT2() { cbSize = sizeof(PARAFORMAT2); }
    LONG dySpaceBefore = 0;
    LONG dySpaceAfter = 0;
    LONG dyLineSpacing = 0;
    SHORT sStyle = 0;
    BYTE bLineSpacingRule = 0;
    BYTE bOutlineLevel = 0;
    WORD wShadingWeight = 0;
    WORD wShadingStyle = 0;
    WORD wNumberingStart = 0;
    WORD wNumberingStyle = 0;
    WORD wNumberingTab = 0;
    WORD wBorderSpace = 0;
    WORD wBorderWidth = 0;
    WORD wBorders = 0;
};

// cpMin and cpMax count characters, so a two-byte code page 936 character advances a position by
// one.
struct CHARRANGE {
    LONG cpMin = 0;
    LONG cpMax = 0;
};

struct TEXTRANGEA {
    CHARRANGE chrg;
    LPSTR lpstrText = nullptr;
};
using TEXTRANGE = TEXTRANGEA;

struct FORMATRANGE {
    HDC hdc = nullptr;
    HDC hdcTarget = nullptr;
    RECT rc{};      // twips, where to draw
    RECT rcPage{};  // twips, the whole page
    CHARRANGE chrg;
};

// Begins with NMHDR, so the WM_NOTIFY lParam can be read first as an NMHDR and then, by its code,
// as this record.
struct MSGFILTER {
    NMHDR nmhdr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Carries the MSGFILTER fields plus chrg, the character span this notification refers to.
struct ENLINK {
    NMHDR nmhdr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    CHARRANGE chrg;
};

struct SELCHANGE {
    NMHDR nmhdr;
    CHARRANGE chrg;
    WORD seltyp = 0;
};

// The clipboard format that carries RTF between rich edits.
constexpr const char* CF_RTF_NAME = "Rich Text Format";

namespace controls {
// Registers "RichEdit20A" (done by controls::RegisterClasses as well).
void RegisterRichEdit();
} // namespace controls
