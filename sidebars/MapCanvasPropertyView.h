#pragma once
// The right bar's view of an open map: the map canvas's selection and setters, and the map's
// properties record kept beside it. A view made without a canvas finds its canvas through
// Canvas(), which a derived view answers (null: no map, and the setters do nothing).
#include "sidebars/PropertyBarView.h"

#include <functional>

class MapCanvas;

class MapCanvasPropertyView : public PropertyBarView {
public:
    // Turns a typed password into the form the store keeps (the shell's salted hash).
    using PasswordHasher = std::function<CString(const CString&)>;

    explicit MapCanvasPropertyView(MapCanvas& canvas) : m_canvas(&canvas) {}
    void SetPasswordHasher(PasswordHasher hasher) { m_hasher = std::move(hasher); }

    MapPropertiesRecord& MapProperties() override { return m_record; }
    Selection Selected() const override;
    bool WholeBranch() const override { return m_wholeBranch; }
    void SetWholeBranch(bool on) { m_wholeBranch = on; }
    // Without a hasher a typed password is not kept at all.
    void SetMapPassword(const CString& typed) override
    {
        if (m_hasher)
            m_record.spass = m_hasher(typed);
    }

    // The record is this view's own: nothing else holds the map's properties to be told.
    void MapPropertiesChanged() override {}

    void SetSelectionTitle(const CString& text) override;
    void SetNodeFont(const CString& face, bool wholeBranch) override;
    void SetNodeTextColor(COLORREF colour, bool wholeBranch) override;
    void SetNodeBorderColor(COLORREF colour, bool wholeBranch) override;
    void SetNodeType(int type, bool wholeBranch) override;
    void SetFreeNodeTextColor(COLORREF colour) override;
    void SetFrameColor(COLORREF colour) override;
    void SetFrameType(int type) override;
    void SetLineTextColor(COLORREF colour) override;
    void SetLineColor(COLORREF colour) override;
    void SetLineType(int type) override;
    void Repaint() override;

protected:
    MapCanvasPropertyView() = default;
    // The canvas the setters work on, or null.
    virtual MapCanvas* Canvas() const { return m_canvas; }

private:
    void Commit();

    MapCanvas* m_canvas = nullptr;
    MapPropertiesRecord m_record;
    bool m_wholeBranch = false;
    PasswordHasher m_hasher;
};
