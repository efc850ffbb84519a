#include "sidebars/CTextNode.h"

#include "platform/base/CodePage.h"
#include "sidebars/PaneArt.h"
#include "store/Database.h"
#include "store/Query.h"

#include <filesystem>
#include <string>
#include <vector>

CTextNode::CTextNode() : IconListPane(kRequestSavedSearch, {paneart::kSavedQueryIcon}) {}

void CTextNode::LoadQueries()
{
    if (!List().GetSafeHwnd())
        return;
    List().ResetContent();
    // Before the store is there nothing is saved, and opening it would make an empty file.
    if (!std::filesystem::exists(store::kStoreFileName))
        return;
    struct Row {
        int sid;
        CString text;
    };
    std::vector<Row> rows;
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // The same words as the template pane beside it: 名称 and 描述.
        const CString name = Gbk("名称:");
        const CString description = Gbk("\n描述:");
        q.get_result("select sid, sname, sdesc from slook");
        while (q.next_row()) {
            const char* sname = q.column_text(1);
            const char* sdesc = q.column_text(2);
            rows.push_back({q.column_int(0), name + (sname ? sname : "") + description + (sdesc ? sdesc : "")});
        }
        q.release_result();
    }
    for (const Row& row : rows)
        AddRow(row.text, 0, static_cast<DWORD_PTR>(row.sid));
}
