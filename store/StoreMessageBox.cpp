/*
 * One atomic pointer holds the installed host; installing another replaces it without deleting it.
 */
#include "store/StoreMessageBox.h"

#include <atomic>

namespace store {
namespace {
std::atomic<MessageBoxHost*> g_host{nullptr};
}

void InstallMessageBox(MessageBoxHost* host) { g_host = host; }

MessageBoxHost* InstalledMessageBox() { return g_host; }

} // namespace store
