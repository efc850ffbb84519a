#pragma once
// The one look every control of the layer is drawn in: flat grey faces with light and dark
// bevels, sunken white fields, the system colours, and the symbol face for glyphs.
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace classic {

void Fill(HDC dc, const RECT& r, COLORREF colour);
void RaisedPanel(HDC dc, const RECT& r, COLORREF face);  // a popup's outer frame and face
void SunkenField(HDC dc, RECT& r, COLORREF inside);       // shrinks r to the inside
void PushButton(HDC dc, const RECT& r, bool pressed, bool isDefault);
void CheckBox(HDC dc, const RECT& box, UINT check, bool pressed, bool enabled);
void RadioButton(HDC dc, const RECT& box, bool checked, bool pressed, bool enabled);
void GroupBox(HDC dc, const RECT& r, const char* text);
void DropArrowButton(HDC dc, const RECT& r, bool pressed);
void Label(HDC dc, RECT r, const char* text, UINT format, bool enabled);  // '&' marks an underlined key
// A popup menu item; showPrefix underlines the mnemonic (menus opened from the keyboard).
void MenuItem(HDC dc, const RECT& r, const char* text, UINT flags, bool selected, bool isDefault,
              bool showPrefix = true);
// A menu bar title: plain, selected from the keyboard (raised) or with its popup open (sunken).
enum class TitleState { Plain, Selected, Open };
void MenuBarTitle(HDC dc, const RECT& r, const char* text, UINT flags, TitleState state, bool showPrefix = true);
std::string WithoutPrefix(const std::string& text);

// Tool buttons: a flat bar frames a button only under the pointer (thin raised) or while it is
// down or checked (thin sunken); a bar that is not flat frames every button.
void ToolButtonFrame(HDC dc, const RECT& r, bool flat, bool hot, bool down);
void CheckedFace(HDC dc, const RECT& r);  // the dithered face of a checked button
void EtchedLine(HDC dc, int x, int y, int length, bool vertical);  // shadow then highlight
void DropDownGlyph(HDC dc, const RECT& r, bool enabled);  // a small down arrow, centred
// The small caption of a floating tool window: the title on the caption colour and a close
// button at its right end (sunken while pressed). CaptionCloseBox is where that button lies.
void ToolCaption(HDC dc, const RECT& r, const char* text, bool closePressed);
RECT CaptionCloseBox(const RECT& caption);
// A picture (0xAARRGGBB, rows top-down) drawn as its disabled self: the shape of its darker
// pixels in the highlight colour one pixel down and right, then in the shadow colour.
void EmbossedPicture(HDC dc, int x, int y, int cx, int cy, const std::vector<std::uint32_t>& argb);

} // namespace classic
