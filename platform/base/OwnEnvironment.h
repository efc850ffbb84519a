#pragma once
// Environment variables the program sets for itself alone: they steer libraries it loads (read
// once while they start up) and are kept out of the environment of the programs it starts,
// which see the environment the program was given.
#include <string>
#include <vector>

namespace ownenv {

// Sets `name` to `value` unless the user has already set it; true when it was set here. Call it
// before any thread is started: the environment is not guarded against readers on other threads.
bool SetUnlessSet(const char* name, const char* value);

// This process's environment less the variables set through SetUnlessSet, as "NAME=value" entries.
std::vector<std::string> ForChildren();

} // namespace ownenv
