#pragma once
// Advice for large byte blocks that are filled once from start to end (a workbook's stream and
// tables as they are written or read): their memory then comes 2 MiB at a time instead of in
// thousands of 4 KiB faults.
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <vector>

// Asks for huge pages over the 2 MiB pages that lie wholly inside the vector's capacity.
void AdviseHugePages(std::vector<BYTE>& bytes);
