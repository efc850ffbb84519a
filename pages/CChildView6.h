#pragma once
// The view of a rich-text document: a rich edit filling the view, the document's commands
// (save, print, RTF import and export, editing, date, text size and colour), a style menu on
// a right click in the text, and the first change reported to the main frame so the tab gets
// its "*". The frame offers every command to this view first, so the commands live here and
// reach the same actions whichever frame holds the view.
#include "pages/DocumentEdit.h"
#include "pages/CPageView.h"

namespace pages {
class PageHost;
}

class CChildView6 : public CPageView {
    DECLARE_DYNAMIC(CChildView6)
public:
    DocumentEdit& Edit() { return m_edit; }

    // The document as stored (RTF), and back.
    std::string GetRTF() { return m_edit.GetRTF(); }
    void SetRTF(const std::string& rtf) { m_edit.SetRTF(rtf); }

    // The commands, callable directly as well.
    void Print();
    void ImportRtf();
    void ExportRtf();
    void InsertDate();
    void ScaleSize(double factor);
    // Shows the style menu at `screen` and applies the chosen item.
    void ShowStyleMenu(POINT screen);

    DocumentEdit m_edit;
    int modified = 0;
    pages::PageHost* mainFrame = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnSetFocus(CWnd* old);
    void OnEditChange();
    // The edit refused text that would pass the document's limit: the user is told why.
    void OnEditFull();
    void OnEditFilter(NMHDR* header, LRESULT* result);
    void OnSave();
    void OnSaveAs();
    void OnUndo() { m_edit.Undo(); }
    void OnRedo() { m_edit.Redo(); }
    void OnCut() { m_edit.Cut(); }
    void OnCopy() { m_edit.Copy(); }
    void OnPaste() { m_edit.PasteSpecial(CF_TEXT); }
    void OnDelete() { m_edit.ReplaceSel("", FALSE); }
    void OnSelectAll() { m_edit.SetSel(0, -1); }
    void OnClearAll();
    void OnEnlarge() { ScaleSize(1.2); }
    void OnShrink() { ScaleSize(0.8); }
    void OnRed() { Reformat([this] { m_edit.SetColour(RGB(255, 0, 0)); }); }
    void OnBlack() { Reformat([this] { m_edit.SetColour(RGB(0, 0, 0)); }); }
    DECLARE_MESSAGE_MAP()

private:
    // Runs a change of the text's look. The edit tells only of changes of the text itself, so
    // the document is marked here: a changed look is a change the save has to keep.
    template <class Change>
    void Reformat(Change change)
    {
        change();
        OnEditChange();
    }
};
