#pragma once
// One library item as the task lists show it, built from a row of the task query:
//   select sdate, sname, spass, slist, scolor, sstate, sdate1, sdate2, spercent, sresource,
//          stxt, sid from sinfo ...
// (sdate1 and sdate2 are read and not shown). Texts are code page 936.
#include "platform/base/CString.h"

class Query;

namespace pages {

// The columns of the task query, for the pages that build one.
constexpr const char* kTaskColumns =
    "select sdate, sname, spass, slist, scolor, sstate, sdate1, sdate2, spercent, sresource, stxt, sid from sinfo";

struct TaskRow {
    int sid = 0;
    CString name;
    CString category;
    CString date;
    CString kind;
    CString protection;
    CString information;
    CString description;

    // The row under `q`'s cursor; the category comes from `lookup` (another query on the
    // same store), which reads the name of the item's parent.
    static TaskRow FromQuery(Query& q, Query& lookup);
};

// Names by number; "" outside their ranges.
CString PriorityName(int scolor);
CString StateName(int sstate);
CString KindName(int slist);
// A time value as local "YYYY-MM-DD hh:mm:ss".
CString FormatLocalTime(long long seconds);

} // namespace pages
