#pragma once
// The start-up password's salted hash lives with the store, where the options page can reach
// it too; the shell keeps using it under its own names.
#include "store/StartPassword.h"

namespace shell {
using store::CheckStartPassword;
using store::HashStartPassword;
using store::IsHashedPassword;
using store::WipeText;
} // namespace shell
