#pragma once
// The template pane of the left bar ("模板文件"): the two built-in plans first, then the
// templates stored in table sbuff, each as "名称" and "描述" lines. A double click asks the main
// frame to open a new map from it (WM_FRAME_REQUEST 7 with the template's sid, or 99999999 and
// 99999998 for the built-in week and ten-day plans).
#include "sidebars/IconListPane.h"

class CTextPool : public IconListPane {
public:
    static constexpr WPARAM kRequestTemplate = 7;
    static constexpr DWORD_PTR kWeekPlan = 99999999;
    static constexpr DWORD_PTR kTenDayPlan = 99999998;

    CTextPool();

    // Empties and refills the list: the built-in plans, then every stored template.
    void FillTemplates();
    // Stores a template under `sid` (its name, description and full map text); false when
    // the store refused it.
    static bool StoreTemplate(int sid, const CString& name, const CString& description, const CString& xml);

protected:
    void Fill() override { FillTemplates(); }
};
