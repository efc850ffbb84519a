#pragma once
// A font picker: an owner-drawn drop-down list of the installed faces, each shown with its kind
// mark and a sample in its own face. The value word is a pointer to the chosen face name.
#include "controls/CPropTreeItemCombo.h"
#include "platform/gdi/CFont.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CPropTreeItemCombo2 : public CPropTreeItemCombo {
public:
    static constexpr DWORD kStyle = 0x40200323;  // child, scroll bar, owner-drawn sorted list
    static constexpr COLORREF kSampleColour = 0x004080FF;
    static constexpr int kImageWidth = 15;

    ~CPropTreeItemCombo2() override;

    // Lists the installed faces (or `faces` when given, for callers that bring their own).
    void FillFonts(const std::vector<std::pair<std::string, int>>* faces = nullptr);
    int FaceCount() const { return static_cast<int>(m_faces.size()); }
    void SetPreviewStyle(int style) { m_nPreviewStyle = style; }

    void DrawValue(CDC* dc, CRect& rect) override;
    void SetValue(LPARAM value) override;
    LPARAM GetValue() override { return reinterpret_cast<LPARAM>(m_sFace.GetString()); }
    void Refresh() override;
    void Commit() override;
    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;

protected:
    void OnDropDown();
    DECLARE_MESSAGE_MAP()

private:
    struct Face {
        CString name;
        int type = 0;
    };

    CString m_sFace;
    int m_nPreviewStyle = 2;
    std::vector<std::unique_ptr<Face>> m_faces;
    std::map<CString, std::unique_ptr<CFont>> m_previews;
};
