#pragma once
// A property whose value is a read-only text; activating it does nothing.
#include "controls/CPropTreeItem.h"

class CPropTreeItemStatic : public CPropTreeItem {
public:
    void DrawValue(CDC* dc, CRect& rect) override;
    // The value word is a pointer to the text; a null pointer is ignored.
    void SetValue(LPARAM value) override;
    LPARAM GetValue() override { return reinterpret_cast<LPARAM>(m_sAttribute.GetString()); }

private:
    CString m_sAttribute;
};
