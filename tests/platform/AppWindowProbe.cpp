// The back end's stand-alone window (one empty top-level window that echoes keys and clicks),
// as its own small program for the back-end tests.
#include "platform/backend/Application.h"

int main() { return backend::RunApplicationWindow("Brellix"); }
