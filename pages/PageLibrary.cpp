/*
 * Keeps one installed library pointer; installing again replaces it, and installing null removes
 * it.
 */
#include "pages/PageLibrary.h"

namespace pages {

namespace {

PageLibrary* g_installed = nullptr;

} // namespace

PageLibrary* Library() { return g_installed; }

void InstallPageLibrary(PageLibrary* library) { g_installed = library; }

} // namespace pages
