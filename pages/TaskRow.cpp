/*
 * Builds a TaskRow's display texts from one row of the task query. Stored numbers index fixed name
 * tables, and the stored time becomes local date text. The category comes from a second query on
 * the item's parent. Fixed labels pass through Gbk so they join the code page 936 texts.
 */
#include "pages/TaskRow.h"

#include "platform/base/CodePage.h"
#include "store/Query.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace pages {

namespace {

constexpr const char* kPriorities[] = {"无", "低", "中", "高"};
constexpr const char* kStates[] = {"未分类", "未启动", "启动中", "停止", "取消", "完成", "暂停"};
constexpr const char* kKinds[] = {"图", "文", "表"};

template <size_t N>
CString NameIn(const char* const (&names)[N], int value)
{
    // Negatives are rejected first so the size_t cast cannot turn them into an index; with four
    // names, both 4 and -1 give an empty string.
    if (value < 0 || static_cast<size_t>(value) >= N)
        return CString();
    return Gbk(names[value]);
}

// Numbers are read as doubles and cut to integers, whatever the column holds.
int IntAt(Query& q, int column) { return static_cast<int>(q.column_double(column)); }

CString TextAt(Query& q, int column)
{
    // A null column reads as an empty string.
    const char* text = q.column_text(column);
    return CString(text ? text : "");
}

// A number column shown as the integer it holds.
CString IntegerText(Query& q, int column)
{
    // The double is cut toward zero, so 37.9 shows as 37.
    return CString(std::to_string(static_cast<long long>(q.column_double(column))).c_str());
}

} // namespace

CString PriorityName(int scolor) { return NameIn(kPriorities, scolor); }
CString StateName(int sstate) { return NameIn(kStates, sstate); }
CString KindName(int slist) { return NameIn(kKinds, slist); }

CString FormatLocalTime(long long seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time that localtime_r cannot convert leaves the date empty.
    if (!localtime_r(&time, &local))
        return CString();
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return CString(text);
}

TaskRow TaskRow::FromQuery(Query& q, Query& lookup)
{
    TaskRow row;
    // Indexes follow kTaskColumns (11 sid, 1 sname, 0 sdate); sid is read first because the parent
    // lookup binds it.
    row.sid = IntAt(q, 11);
    row.name = TextAt(q, 1);
    const char* parent =
        lookup.get_text("select sname from sinfo where sid in ( select spid from sinfo where sid = ? )", {row.sid});
    row.category = CString(parent ? parent : "");
    row.date = FormatLocalTime(static_cast<long long>(q.column_double(0)));
    row.kind = KindName(IntAt(q, 3));
    // Any non-empty spass marks the item as protected.
    row.protection = Gbk(TextAt(q, 2).IsEmpty() ? "否" : "是");
    CString info = Gbk("任务信息: 优先级 = ");
    info += PriorityName(IntAt(q, 4));
    info += Gbk(", 状态 = ");
    info += StateName(IntAt(q, 5));
    info += Gbk(", 完成 = ");
    info += IntegerText(q, 8);
    info += Gbk(", 资源 = ");
    info += TextAt(q, 9);
    row.information = info;
    row.description = Gbk("描述信息: ") + TextAt(q, 10);
    return row;
}

} // namespace pages
