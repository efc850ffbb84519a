/*
 * Keeps the program's string resources by id: RegisterStringResource converts UTF-8 with
 * codepage::Utf8ToGbk before storing, and FindString copies a stored string back, reporting false
 * when the id is missing.
 */
#include "platform/controls/StringTable.h"

#include "platform/base/CodePage.h"

namespace controls {

void RegisterString(UINT id, std::string text)
{
    resources::RegisterString(id, CString(text.c_str(), static_cast<int>(text.size())));
}

bool FindString(UINT id, std::string& text)
{
    const auto found = resources::FindString(resources::ProgramModule(), id);
    if (!found)
        return false;
    text.assign(found->GetString(), static_cast<size_t>(found->GetLength()));
    return true;
}

} // namespace controls

void RegisterStringResource(UINT id, const std::string& utf8)
{
    controls::RegisterString(id, codepage::Utf8ToGbk(utf8));
}
