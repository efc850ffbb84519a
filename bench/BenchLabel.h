#pragma once
// Labels of a benchmark's made-up data: a letter followed by a number ("k12", "N7").
#include <string>

// Built by appending: GCC 12 warns (-Wrestrict, wrongly) about the inlined copy in
// `"k" + std::to_string(n)`, which stops a build with warnings as errors.
inline std::string Label(char letter, long number)
{
    std::string label(1, letter);
    label += std::to_string(number);
    return label;
}
