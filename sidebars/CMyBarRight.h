#pragma once
// The right property bar's content: one property tree with two sections, the open map's own
// properties (name, state, password, keywords, priority, dates, completion, resources) and the
// properties of what is selected on the map canvas. Map edits go into the view's properties
// record, selection edits through the view's setters. The same class keeps the custom symbol
// icons of table xicon. It fills the docked right bar it is made in.
#include "controls/CPropTree.h"
#include "mapview/MapCanvas.h"
#include "platform/mfc/CWnd.h"
#include "sidebars/PropertyBarView.h"

#include <vector>

class CPropTreeItemColor;
class CPropTreeItemColor2;
class CPropTreeItemCombo;
class CPropTreeItemCombo2;
class CPropTreeItemEdit;
class CPropTreeItemEdit2;
class CPropTreeItemStatic;

class CMyBarRight : public CWnd {
public:
    static constexpr UINT kTreeId = 9988;

    CMyBarRight();
    ~CMyBarRight() override;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    // Reads the map's sinfo row into the view's record; false (the record as it was) when the
    // row is missing or the store cannot be read.
    static bool LoadMapRow(int sid, PropertyBarView* view);
    void ShowMapProperties(PropertyBarView* view);
    void BuildNodeProperties(const SelectionProperties& selection);
    // Commits a value being edited in the tree (to the view shown now): called before the bar
    // is given another map.
    void FinishEditing();
    // Nothing selected on the map shown: the node section shows no title, font or colours.
    void ClearNodeProperties();
    PropertyBarView* View() const { return m_pView; }

    // Custom symbol icons (table xicon): the icon file is kept as PNG under its id.
    static int CountSymbolIcons();
    static bool ClearSymbolIcons();
    static bool StoreSymbolIcon(int aid, const char* iconPath);
    static std::vector<BYTE> LoadSymbolIcon(int aid);
    // Every custom symbol replaced by the icon files (code page 936 paths), numbered 0, 1, 2,
    // ... in order, in one transaction: the count stored (files that are no icons are
    // skipped), -1 when the store refused them (the old symbols then stay).
    static int ReplaceSymbolIcons(const std::vector<CString>& iconPaths);

    CPropTree& Tree() { return m_wndPropTree; }
    CPropTreeItem* MapSection() const { return m_pMapSection; }
    CPropTreeItem* NodeSection() const { return m_pNodeSection; }
    CPropTreeItemCombo* TypeItem() const { return m_pType; }
    CPropTreeItemColor* BorderColorItem() const { return m_pBorderColor; }
    CPropTreeItemColor* TextColorItem() const { return m_pTextColor; }
    CPropTreeItemCombo2* FontItem() const { return m_pFont; }
    CPropTreeItemEdit* TitleItem() const { return m_pTitle; }
    CPropTreeItemStatic* NameItem() const { return m_pName; }
    CPropTreeItemEdit* PasswordItem() const { return m_pPassword; }
    CPropTreeItemCombo* StateItem() const { return m_pState; }
    CPropTreeItemCombo* PriorityItem() const { return m_pPriority; }
    CPropTreeItemColor2* StartItem() const { return m_pStart; }
    CPropTreeItemEdit2* PercentItem() const { return m_pPercent; }
    CPropTreeItemEdit* KeywordsItem() const { return m_pKeywords; }
    // The texts of the type list's entries.
    std::vector<CString> TypeEntries();

    // Applies the committed item to the view (the tree's -1105 notice).
    void ApplyItem(CPropTreeItem* item);

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnItemChanged(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    // The icon file as PNG bytes, empty when it is no icon.
    static std::string IconAsPng(const char* iconPath);
    void BuildTree();
    // The tree deletes its items with its window: the pointers to them are dropped first.
    void ForgetItems();
    CPropTreeItem* Add(CPropTreeItem* item, CPropTreeItem* parent, const char* label, const char* info);

    PropertyBarView* m_pView = nullptr;
    CPropTree m_wndPropTree;
    CPropTreeItem* m_pMapSection = nullptr;
    CPropTreeItemStatic* m_pName = nullptr;
    CPropTreeItemCombo* m_pState = nullptr;
    CPropTreeItemEdit* m_pPassword = nullptr;
    CPropTreeItemEdit* m_pKeywords = nullptr;
    CPropTreeItemCombo* m_pPriority = nullptr;
    CPropTreeItemColor2* m_pStart = nullptr;
    CPropTreeItemColor2* m_pEnd = nullptr;
    CPropTreeItemEdit2* m_pPercent = nullptr;
    CPropTreeItemEdit* m_pResources = nullptr;
    CPropTreeItem* m_pNodeSection = nullptr;
    CPropTreeItemEdit* m_pTitle = nullptr;
    CPropTreeItemCombo2* m_pFont = nullptr;
    CPropTreeItemColor* m_pTextColor = nullptr;
    CPropTreeItemColor* m_pBorderColor = nullptr;
    CPropTreeItemCombo* m_pType = nullptr;
};
