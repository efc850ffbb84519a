#pragma once
// The sticky-notes window: an always-on-top dialog that shows the current sticky notes of the
// store as cards in flowing columns and lets the user create, rename, grade, archive, delete
// and search notes and edit their lines. Every change goes to the store (tables snote and
// sitem) with bound statements; when the store refuses one, the window lists the notes again
// as the store has them, so it never shows what was not stored. OK ends the program, Cancel
// goes back to the main window.
#include "controls/CBkDialogST.h"
#include "controls/CButtonST.h"
#include "controls/CLabel.h"
#include "controls/CXEditPrompt.h"
#include "platform/gdi/CFont.h"
#include "platform/mfc/CEdit.h"
#include "sidebars/CWndDirectUI.h"

#include <array>
#include <functional>
#include <string>

class CThinkingList : public CBkDialogST {
public:
    static constexpr UINT IDD = 235;
    // Control ids.
    static constexpr UINT kSearchBox = 1000;
    static constexpr UINT kAddLine = 1002;
    static constexpr UINT kDeleteLine = 1003;
    static constexpr UINT kNewNote = 1004;
    static constexpr UINT kLabel = 1007;
    static constexpr UINT kSearch = 1008;
    static constexpr UINT kDeleteNote = 1012;
    static constexpr UINT kCardList = 1013;
    static constexpr UINT kMaximise = 1014;
    static constexpr UINT kExit = 1015;
    static constexpr UINT kArchive = 1016;
    static constexpr UINT kStandardMode = 1017;
    static constexpr UINT kOneColumn = 1018;
    static constexpr UINT kTwoColumns = 1019;
    static constexpr UINT kThreeColumns = 1020;
    static constexpr UINT kTransparency = 1021;
    static constexpr int kMinTrackWidth = 360;

    explicit CThinkingList(CWnd* parent = nullptr);
    ~CThinkingList() override;

    // Called with the window once it is up, so the main frame can end the sticky-note mode
    // from its tray menu (it sends WM_END_STICKY_MODE).
    void SetAttachHandler(std::function<void(HWND)> attach) { m_attach = std::move(attach); }

    // ---- what the buttons and card commands do ----
    void ListNotes();
    void Search(const CString& text);
    void NewNote(const CString& name);
    void RenameCurrent(const CString& name);
    void DeleteCurrentNote();
    void ArchiveCurrentNote();
    void AddLine();
    void DeleteCurrentLine();
    void SetWidthColumns(int columns);
    void ToggleMaximised();
    void ToggleTransparency();

    CWndDirectUI& Cards() { return m_cards; }
    bool Transparent() const { return m_transparent != 0; }
    bool Maximised() const { return m_maximised != 0; }
    SIZE BaseClientSize() const { return SIZE{m_baseWidth, m_baseHeight}; }
    CButtonST& ButtonOf(UINT id);
    CXEditPrompt& SearchBox() { return m_searchBox; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnLButtonDblClk(UINT flags, CPoint point);
    LRESULT OnCardCommand(WPARAM code, LPARAM lParam);
    LRESULT OnSliderMoving(WPARAM id, LPARAM position);
    LRESULT OnSliderMoved(WPARAM id, LPARAM position);
    LRESULT OnEndStickyMode(WPARAM wParam, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    static void RegisterTemplate();
    void LayoutControls(int cx, int cy);
    void FillFromQuery(const char* sql, const std::vector<std::string>& params);
    void RemoveCurrentNote();
    void StoreLine(CDirectUIItemEdit* item);
    void MoveLine(bool previous);
    void LeaveLine();
    void CommitTitle();
    void AfterStoreFailure();
    void CentreOnScreen();
    CString SearchText();
    CDirectUIGroup* CurrentNote() const { return m_cards.CurrentGroup(); }

    CFont m_font;
    int m_transparent = 0;
    CWndDirectUI m_cards;
    HBITMAP m_logo = nullptr;
    int m_maximised = 0;
    int m_baseWidth = 0;
    int m_baseHeight = 0;
    std::function<void(HWND)> m_attach;
    std::array<CButtonST, 12> m_buttons;
    CLabel m_label;
    // Enter searches; while it is empty and without the focus it shows its prompt in grey.
    CXEditPrompt m_searchBox;
    CButtonST m_transparency;
};
