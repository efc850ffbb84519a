/*
 * Lists font faces in an owner-drawn combo, each row showing a mark for one face kind, the name in
 * the tree's normal font and, in preview style 2, the sample "Abc" in that face. FillFonts builds
 * one Face record and one 16-pixel preview font per name, and each entry's item data points at its
 * Face record, which DrawItem reads back. Unlike the base class, the value is the face name
 * itself, matched and read by text. OnDropDown widens the dropped list to fit the widest name and
 * sample for the chosen preview style.
 */
#include "controls/CPropTreeItemCombo2.h"

#include "controls/CPropTree.h"
#include "platform/gdi/FontFamilies.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CPropTreeItemCombo2, CPropTreeItemCombo)
    ON_CONTROL_REFLECT(CBN_DROPDOWN, &CPropTreeItemCombo2::OnDropDown)
END_MESSAGE_MAP()

namespace {

constexpr const char* kSample = "Abc";

} // namespace

CPropTreeItemCombo2::~CPropTreeItemCombo2()
{
    m_pProp = nullptr;
    // The window goes while m_faces is still alive, since its entries' item data point into those
    // records.
    if (GetSafeHwnd())
        DestroyWindow();
}

void CPropTreeItemCombo2::FillFonts(const std::vector<std::pair<std::string, int>>* faces)
{
    std::vector<std::pair<std::string, int>> installed;
    // Without a given list, the installed families are copied into a local vector that lives until
    // the loop ends.
    if (!faces) {
        for (const fonts::Family& family : fonts::InstalledFamilies())
            installed.emplace_back(family.face, family.type);
        faces = &installed;
    }
    // Old entries are removed before their Face records are freed, so no entry points at a freed
    // record.
    if (GetSafeHwnd())
        ResetContent();
    m_previews.clear();
    m_faces.clear();
    for (const auto& [name, type] : *faces) {
        auto face = std::make_unique<Face>();
        face->name = name.c_str();
        face->type = type;
        if (GetSafeHwnd()) {
            // The base CComboBox::AddString is called, not the index-storing one, because each
            // entry's data here is its Face pointer.
            const int index = CComboBox::AddString(face->name);
            if (index >= 0)
                SetItemData(index, reinterpret_cast<DWORD_PTR>(face.get()));
        }
        auto preview = std::make_unique<CFont>();
        // Preview fonts are made even without a window; two faces of one name share one map slot,
        // the later font replacing the earlier.
        preview->CreateFont(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face->name);
        m_previews[face->name] = std::move(preview);
        m_faces.push_back(std::move(face));
    }
    if (GetSafeHwnd() && GetCount() > 0)
        SetCurSel(0);
}

void CPropTreeItemCombo2::DrawValue(CDC* dc, CRect& rect)
{
    PrepareValueText(dc);
    CRect text = rect;
    dc->DrawText(m_sFace, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void CPropTreeItemCombo2::SetValue(LPARAM value)
{
    // A null value keeps the current name; otherwise the text is copied into m_sFace.
    if (value)
        m_sFace = reinterpret_cast<LPCSTR>(value);
    Refresh();
}

void CPropTreeItemCombo2::Refresh()
{
    if (GetSafeHwnd())
        SetCurSel(FindStringExact(-1, m_sFace));
}

void CPropTreeItemCombo2::Commit()
{
    if (!GetSafeHwnd())
        return;
    const int index = GetCurSel();
    // With no selection the name already held is kept.
    if (index >= 0)
        GetLBText(index, m_sFace);
    ShowWindow(SW_HIDE);
}

void CPropTreeItemCombo2::MeasureItem(LPMEASUREITEMSTRUCT measure)
{
    // Every row has the same fixed height of 20 pixels.
    measure->itemHeight = 20;
}

void CPropTreeItemCombo2::DrawItem(LPDRAWITEMSTRUCT draw)
{
    // An itemID of -1 comes when the box draws with no entry, as for an empty list; nothing is
    // drawn then.
    if (static_cast<int>(draw->itemID) < 0)
        return;
    CDC* dc = CDC::FromHandle(draw->hDC);
    CRect rect = draw->rcItem;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&rect, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const auto* face = reinterpret_cast<const Face*>(draw->itemData);
    if (!face)
        return;
    // The TrueType mark: a small "T" 5 pixels in and 4 down.
    if (face->type & 4) {
        dc->FillSolidRect(rect.left + 5, rect.top + 4, 9, 2, RGB(0, 0, 128));
        // The stem, 3 pixels wide from x + 8, is centred under the 9-pixel bar from x + 5: both
        // centres fall at x + 9.5.
        dc->FillSolidRect(rect.left + 8, rect.top + 4, 3, 10, RGB(0, 0, 128));
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    CFont* old = dc->SelectObject(CPropTree::GetNormalFont());
    // The name starts after the 15-pixel mark column plus a 5-pixel margin.
    CRect text(rect.left + 5 + kImageWidth, rect.top, rect.right, rect.bottom);
    dc->DrawText(face->name, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (m_nPreviewStyle == 2) {
        int widest = 0;
        // All names are measured for each row so that every sample starts in one column, 20 pixels
        // past the widest name.
        for (const auto& other : m_faces)
            widest = std::max(widest, static_cast<int>(dc->GetTextExtent(other->name).cx));
        auto preview = m_previews.find(face->name);
        if (preview != m_previews.end())
            dc->SelectObject(preview->second.get());
        // Unselected samples use kSampleColour; a face with no preview font falls back to the
        // normal font.
        dc->SetTextColor(selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : kSampleColour);
        CRect sample(text.left + widest + 20, rect.top, rect.right, rect.bottom);
        dc->DrawText(kSample, -1, &sample, DT_SINGLELINE | DT_VCENTER);
    }
    dc->SelectObject(old);
}

void CPropTreeItemCombo2::OnDropDown()
{
    CClientDC dc(this);
    CFont* old = dc.SelectObject(CPropTree::GetNormalFont());
    int widestName = 0;
    int widestSample = 0;
    for (const auto& face : m_faces) {
        widestName = std::max(widestName, static_cast<int>(dc.GetTextExtent(face->name).cx));
        auto preview = m_previews.find(face->name);
        if (preview != m_previews.end()) {
            dc.SelectObject(preview->second.get());
            // The length 3 is the character count of kSample.
            widestSample = std::max(widestSample, static_cast<int>(dc.GetTextExtent(kSample, 3).cx));
            dc.SelectObject(CPropTree::GetNormalFont());
        }
    }
    dc.SelectObject(old);
    // The width is the scroll bar plus the mark column plus what the style shows: styles 0 and 1
    // names only, 4 samples only, any other both with the 20-pixel gap; names 100 wide, samples 30
    // and a 17-pixel scroll bar give 17 + 15 + 100 + 30 + 20 = 182 for style 2.
    int width = ::GetSystemMetrics(SM_CXVSCROLL) + kImageWidth;
    switch (m_nPreviewStyle) {
    case 0:
    case 1:
        width += widestName;
        break;
    case 4:
        width += widestSample;
        break;
    default:
        width += widestName + widestSample + 20;
        break;
    }
    SetDroppedWidth(static_cast<UINT>(width));
}
