#pragma once
// A small top-most window that shows the progress of a long operation on the user-interface
// thread: the title with the percentage as caption, a text line, a playing animation, a bar
// and a Cancel button. The operation steps it and lets it pump the message queue between
// steps (PeekAndPump), then reads Cancelled() to stop.
#include "platform/mfc/CAnimateCtrl.h"
#include "platform/mfc/CButton.h"
#include "platform/mfc/CProgressCtrl.h"
#include "platform/mfc/CStatic.h"
#include "platform/mfc/CWnd.h"
#include "platform/gdi/CFont.h"

class CProgressWnd : public CWnd {
public:
    static constexpr UINT kTextId = 11;
    static constexpr UINT kBarId = 12;
    static constexpr UINT kCancelId = 10;
    static constexpr UINT kAnimationId = 1999;
    static constexpr UINT kAnimationResource = 305;
    static constexpr int kWidth = 390;

    CProgressWnd();
    // Creates the window at once; the parent defaults to the application's main window.
    CProgressWnd(CWnd* parent, LPCSTR title, BOOL smooth = FALSE, BOOL stayHidden = FALSE);
    ~CProgressWnd() override;

    BOOL Create(CWnd* parent, LPCSTR title, BOOL smooth = FALSE);
    BOOL DestroyWindow() override;

    void SetRange(int lower, int upper, int step = 1);
    void SetText(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
    int SetPos(int position);  // returns the previous position
    int OffsetPos(int delta) { return SetPos(m_position + delta); }
    int StepIt();
    // For a step of unknown length that runs from position `from` to `to`: the bar moves on with
    // the time the step has taken so far, half way after a second and most of it after a few,
    // without reaching `to`; it never goes back.
    void CreepThrough(int from, int to, ULONGLONG elapsedMs);
    void PeekAndPump(BOOL cancelOnEscape = TRUE);
    void Hide();
    void SetWindowSize(int lines, int width = kWidth);

    BOOL Cancelled() const { return m_cancelled; }
    void GoModal(CWnd* parent = nullptr);
    int GetPos() const { return m_position; }
    int Percent() const { return m_percent; }

protected:
    BOOL OnEraseBkgnd(CDC* dc);
    void OnCancel();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Reset();
    void ReleaseParent();
    void Show();
    void CancelStep();
    void Layout(int width);
    void Centre(CWnd* parent);

    BOOL m_stayHidden = FALSE;
    HWND m_disabledParent = nullptr;
    BOOL m_cancelled = FALSE;
    BOOL m_modal = FALSE;
    BOOL m_centreOnCreate = TRUE;
    int m_position = 0;
    int m_percent = 0;
    int m_step = 1;
    int m_upper = 100;
    int m_lower = 0;
    int m_textLines = 4;
    CAnimateCtrl m_animation;
    CStatic m_text;
    CProgressCtrl m_bar;
    CButton m_cancelButton;
    CString m_title;
    CString m_cancelCaption;
    CFont m_font;
};
