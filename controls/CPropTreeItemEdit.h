#pragma once
// A property edited in place with an edit control: a text, an integer or a float, optionally
// drawn masked as a password (one asterisk per character). Enter and losing the focus commit.
#include "controls/CPropTreeItem.h"
#include "platform/mfc/CEdit.h"

class CPropTreeItemEdit : public CEdit, public CPropTreeItem {
public:
    enum ValueFormat { ValueFormatText = 0, ValueFormatNumber = 1, ValueFormatFloatPointer = 2 };

    ~CPropTreeItemEdit() override;

    void SetAsPassword(BOOL password) { m_bPassword = password; }
    BOOL IsPassword() const { return m_bPassword; }
    void SetValueFormat(ValueFormat format) { m_nFormat = format; }
    // What DrawValue shows.
    CString DisplayText() const;

    void DrawValue(CDC* dc, CRect& rect) override;
    // Text: a pointer to the text; integer: the number; float: a pointer to a float.
    void SetValue(LPARAM value) override;
    LPARAM GetValue() override;
    void Reposition() override;
    void Refresh() override;
    void Commit() override;
    void Activate() override;

protected:
    UINT OnGetDlgCode();
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()

protected:
    // Creates the edit on first use and shows it over the value with `text` selected.
    void OpenEditor(const CString& text, bool password);

    CString m_sEdit;
    ValueFormat m_nFormat = ValueFormatText;
    BOOL m_bPassword = FALSE;
    float m_fValue = 0.0f;
};
