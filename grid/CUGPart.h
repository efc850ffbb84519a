#pragma once
// What the grid's side windows (the headings, the corner button, the scroll bars, the sheet
// tabs) hold alike on top of their framework window class: the grid they belong to and the
// sheet they show, set when the grid makes them and when the grid changes sheets.
class CUGCtrl;
class CUGGridInfo;

template <class Base>
class CUGPart : public Base {
public:
    void Attach(CUGCtrl* ctrl, CUGGridInfo* sheet)
    {
        m_ctrl = ctrl;
        m_GI = sheet;
    }
    void SetSheet(CUGGridInfo* sheet) { m_GI = sheet; }

protected:
    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_GI = nullptr;
};
