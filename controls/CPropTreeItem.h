#pragma once
// One row of the property tree: a category by itself, or the base of a value kind that draws its
// value and opens its own in-place editor. Items are created by the caller and owned by the tree
// once added; the tree deletes them with their descendants.
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/CDC.h"

class CPropTree;

class CPropTreeItem {
public:
    // Flag bits of an item.
    static constexpr UINT kSelected = 0x01;
    static constexpr UINT kExpanded = 0x02;
    static constexpr UINT kCheckBox = 0x04;
    static constexpr UINT kChecked = 0x08;
    static constexpr UINT kReadOnly = 0x20;
    static constexpr int kRowHeight = 21;
    static constexpr int kIndent = 16;

    CPropTreeItem() = default;
    virtual ~CPropTreeItem();
    CPropTreeItem(const CPropTreeItem&) = delete;
    CPropTreeItem& operator=(const CPropTreeItem&) = delete;

    // The value and its editor (the base row has neither). The value word is pointer-sized:
    // text kinds hand out a pointer to their text.
    virtual void DrawValue(CDC* dc, CRect& rect);
    virtual LONG GetHeight();
    virtual LPARAM GetValue();
    virtual void SetValue(LPARAM value);
    virtual void Reposition();
    virtual void Refresh();
    virtual void Commit();
    virtual void Activate();

    void SetPropOwner(CPropTree* tree) { m_pProp = tree; }
    CPropTree* GetPropOwner() const { return m_pProp; }
    void SetLabelText(LPCSTR text) { m_sLabel = text; }
    LPCSTR GetLabelText() const { return m_sLabel; }
    void SetInfoText(LPCSTR text) { m_sInfo = text; }
    LPCSTR GetInfoText() const { return m_sInfo; }

    void Expand(BOOL expand = TRUE) { SetFlag(kExpanded, expand); }
    void Select(BOOL select = TRUE) { SetFlag(kSelected, select); }
    void Check(BOOL check = TRUE) { SetFlag(kChecked, check); }
    void ReadOnly(BOOL readOnly = TRUE) { SetFlag(kReadOnly, readOnly); }
    void HasCheckBox(BOOL show = TRUE) { SetFlag(kCheckBox, show); }
    BOOL IsExpanded() const { return (m_dwState & kExpanded) != 0; }
    BOOL IsSelected() const { return (m_dwState & kSelected) != 0; }
    BOOL IsChecked() const { return (m_dwState & kChecked) != 0; }
    BOOL IsReadOnly() const { return (m_dwState & kReadOnly) != 0; }
    BOOL IsCheckBox() const { return (m_dwState & kCheckBox) != 0; }
    BOOL IsActivated() const { return m_bActivated; }

    void SetCtrlID(UINT id) { m_nCtrlID = id; }
    UINT GetCtrlID() const { return m_nCtrlID; }
    BOOL IsRootLevel() const;
    LONG GetTotalHeight();

    // Drawing one row (and, when expanded, its children) at content position (x, y) inside the
    // list's client rectangle; a null context lays the rows out without drawing. Returns the
    // height used.
    LONG DrawItem(CDC* dc, const RECT& rect, LONG x, LONG y);
    const CRect& GetItemRect() const { return m_rc; }
    const CPoint& GetLocation() const { return m_loc; }
    const CRect& GetExpandRect() const { return m_rcExpand; }
    const CRect& GetCheckBoxRect() const { return m_rcCheckbox; }

    // The list's activation and the editors' commit.
    void ActivateItem();
    void CommitChanges();

    CPropTreeItem* GetParent() const { return m_pParent; }
    void SetParent(CPropTreeItem* item) { m_pParent = item; }
    CPropTreeItem* GetSibling() const { return m_pSibling; }
    void SetSibling(CPropTreeItem* item) { m_pSibling = item; }
    CPropTreeItem* GetChild() const { return m_pChild; }
    void SetChild(CPropTreeItem* item) { m_pChild = item; }
    CPropTreeItem* GetNextVisible() const { return m_pVis; }
    void SetNextVisible(CPropTreeItem* item) { m_pVis = item; }

protected:
    // The value's text colour and font, shared by the value kinds.
    void PrepareValueText(CDC* dc) const;

    CPropTree* m_pProp = nullptr;
    CString m_sLabel;
    CString m_sInfo;
    CPoint m_loc;
    CRect m_rc;
    UINT m_nCtrlID = 0;

private:
    void SetFlag(UINT flag, BOOL on) { m_dwState = on ? (m_dwState | flag) : (m_dwState & ~flag); }

    UINT m_dwState = 0;
    BOOL m_bActivated = FALSE;
    BOOL m_bCommitOnce = FALSE;
    CRect m_rcExpand;
    CRect m_rcCheckbox;
    CPropTreeItem* m_pParent = nullptr;
    CPropTreeItem* m_pSibling = nullptr;
    CPropTreeItem* m_pChild = nullptr;
    CPropTreeItem* m_pVis = nullptr;
};
