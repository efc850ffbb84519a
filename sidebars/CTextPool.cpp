#include "sidebars/CTextPool.h"

#include "platform/base/CodePage.h"
#include "sidebars/PaneArt.h"
#include "store/Database.h"
#include "store/Query.h"

#include <filesystem>
#include <string>
#include <vector>

CTextPool::CTextPool() : IconListPane(kRequestTemplate, {paneart::kTemplateIcon, paneart::kBuiltInPlanIcon}) {}

void CTextPool::FillTemplates()
{
    if (!List().GetSafeHwnd())
        return;
    List().ResetContent();
    AddRow(Gbk("\n\n名称:本周计划\n描述:本周计划的思维导图\n\n"), 1, kWeekPlan);
    AddRow(Gbk("\n\n名称:十日计划\n描述:未来十日计划的思维导图\n\n"), 1, kTenDayPlan);
    // Before the store is there nothing is stored, and opening it would make an empty file.
    if (!std::filesystem::exists(store::kStoreFileName))
        return;
    struct Row {
        int sid;
        std::string name;
        std::string description;
    };
    std::vector<Row> rows;
    {
        Database db(store::kStoreFileName);
        Query q(db);
        q.get_result("select sid, sname, stag from sbuff");
        while (q.next_row()) {
            const char* name = q.column_text(1);
            const char* description = q.column_text(2);
            rows.push_back({q.column_int(0), name ? name : "", description ? description : ""});
        }
        q.release_result();
    }
    const CString format = Gbk("\n\n名称:%s\n描述:%s\n\n");
    for (const Row& row : rows) {
        CString text;
        text.Format(format.GetString(), row.name.c_str(), row.description.c_str());
        AddRow(text, 0, static_cast<DWORD_PTR>(row.sid));
    }
}

bool CTextPool::StoreTemplate(int sid, const CString& name, const CString& description, const CString& xml)
{
    Database db(store::kStoreFileName);
    Query q(db);
    // Name, description and map text go in as bound values: a quote in any of them is stored
    // as written.
    return q.execute("insert into sbuff( sid, sname, stag, sxml ) values( ?, ?, ?, ? ) ", {sid, name, description, xml});
}
