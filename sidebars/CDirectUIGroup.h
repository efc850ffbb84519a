#pragma once
// One titled, collapsible group of a card list: a sticky note, a favourite, a palette row.
// It owns its items, measures itself and draws its header and items in the list's mode.
#include "sidebars/CDirectUIItem.h"
#include "sidebars/CardLook.h"

#include <memory>
#include <vector>

class CDirectUIGroup {
public:
    // Parts of a header, as the hit test reports them.
    enum Part { kPartNone = 0, kPartToggle = 1, kPartDelete = 2, kPartOpen = 3, kPart4 = 4 };

    CDirectUIGroup(int id, const CString& title, const int* listMode) : m_id(id), m_title(title), m_listMode(listMode) {}
    virtual ~CDirectUIGroup() = default;
    CDirectUIGroup(const CDirectUIGroup&) = delete;
    CDirectUIGroup& operator=(const CDirectUIGroup&) = delete;

    void AddItem(std::unique_ptr<CDirectUIItem> item);
    int IndexOf(const CDirectUIItem* item) const;
    CDirectUIItem* ItemAt(int index) const;
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    // Takes the item out of the group and gives it back to the caller.
    std::unique_ptr<CDirectUIItem> TakeItem(const CDirectUIItem* item);

    // Header height in the current list mode.
    int HeaderHeight() const;
    // Measures the header and, unless collapsed, the items at this column width.
    int Measure(CDC& dc, int width);
    // Places the group at `rect` (its measured height): header parts and item rectangles.
    void Place(CDC& dc, const CRect& rect, bool current);
    // Draws the group where it was last placed.
    void Draw(CDC& dc);
    // The header part under a point (list coordinates), for a hovered group.
    Part PartAt(CPoint point) const;

    int m_kind = 0;  // 1, 2: the card fill colours; 0 plain
    int m_editable = 0;
    int m_headerButtons = 0;
    int m_current = 0;
    int m_data = 0;
    int m_id = 0;
    int m_percent = 0;
    int m_priority = 0;
    CString m_title;
    int m_height = 0;
    int m_hover = 0;
    CPoint m_lastPoint;
    std::vector<std::unique_ptr<CDirectUIItem>> m_items;
    const int* m_listMode = nullptr;
    CRect m_rectToggle, m_rectTitle, m_rectSlider, m_rect4, m_rectOpen, m_rectDelete;
    CRect m_rect;  // the whole group from the last paint
    int m_collapsed = 0;
    int m_needsMeasuring = 1;

private:
    int Mode() const { return m_listMode ? *m_listMode : 4; }
    void DrawPaletteHeader(CDC& dc, const CRect& header);
    void DrawCardHeader(CDC& dc, const CRect& header);
    void DrawHeaderButtons(CDC& dc);
    void LayoutHeader(const CRect& header);
};
