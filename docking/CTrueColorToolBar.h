#pragma once
// A toolbar whose normal, hot and disabled pictures are 24-bit bitmaps with a key colour (the
// colour of the bitmap's first pixel shows the bar through), and whose buttons may carry a
// drop-down menu shown under the button when its arrow is pressed.
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CToolBar.h"

#include <vector>

class CTrueColorToolBar : public CToolBar {
    DECLARE_DYNAMIC(CTrueColorToolBar)
public:
    struct stDropDownInfo {
        UINT uButtonID = 0;
        UINT uMenuID = 0;
        CWnd* pParent = nullptr;
    };

    // The three picture lists from bitmap resources, `buttonWidth` pixels per picture; a zero
    // id leaves that list out. The normal list is made at once; the other two when first needed:
    // before the bar is first painted (the disabled pictures), when the pointer first moves over
    // it (the hot ones), or when the control is asked for them. 1, or 0 when the normal list
    // cannot be made or a bitmap is missing.
    BOOL LoadTrueColorToolBar(int buttonWidth, UINT normalId, UINT hotId = 0, UINT disabledId = 0);
    // The buttons and sizes of toolbar resource `toolBarId` with the three picture lists above.
    // The resource's own strip is drawn only when the normal true-colour list cannot be made, to
    // show in its place. 0 when the resource is missing or neither kind of picture can be made.
    BOOL LoadToolBarInTrueColor(UINT toolBarId, int buttonWidth, UINT normalId, UINT hotId = 0, UINT disabledId = 0);
    // Gives button `buttonId` a drop-down arrow whose menu is the first sub-menu of `menuId`,
    // owned by `parent`.
    void AddDropDownButton(CWnd* parent, UINT buttonId, UINT menuId);
    const std::vector<stDropDownInfo>& DropDowns() const { return m_lstDropDownButton; }
    // Whether the hot (or disabled) pictures are still to be made.
    bool PicturesPending(bool hot) const;

    // The key colour of a DIB section: its first pixel (bottom-left for a bottom-up one).
    static bool KeyColourOf(HBITMAP dib, COLORREF& key);

protected:
    // Loads `bitmapId` as a DIB section, makes a list of width / buttonWidth pictures masked by
    // the key colour, and hands it to the control with `message` (TB_SET*IMAGELIST).
    BOOL SetTrueColorImageList(UINT message, UINT bitmapId, int buttonWidth);
    void OnToolbarDropDown(NMHDR* header, LRESULT* result);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // A list LoadTrueColorToolBar left to be made when first needed.
    struct PendingList {
        UINT message = 0;  // TB_SETHOTIMAGELIST or TB_SETDISABLEDIMAGELIST
        UINT bitmapId = 0;
        int buttonWidth = 0;
    };
    void MakePending(UINT message);


    bool m_bDropDown = false;
    std::vector<stDropDownInfo> m_lstDropDownButton;
    CImageList m_lists[3];  // normal, hot, disabled: the control only borrows them
    std::vector<PendingList> m_pending;
    bool m_normalMade = false;  // whether the last LoadTrueColorToolBar made the normal list

    DECLARE_MESSAGE_MAP()
};
