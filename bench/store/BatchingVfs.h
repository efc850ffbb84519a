#pragma once
// A VFS layered over SQLite's default one that writes the store's pages as the cipher VFS does,
// without enciphering them: whole-page writes of a main database file that follow one another
// are held back, up to 64 KiB, and written with one call when the run is full, when a write
// does not follow it, and before the file is read, synced, sized, locked, unlocked, truncated,
// asked anything or closed. Journals and other files pass straight through. The store's
// benchmark uses it as the plain reference beside the enciphered store, so that the two differ
// by the cipher alone.

namespace storebench {

constexpr const char* kBatchingVfsName = "brellix-batching";

// Registers the VFS once; thread-safe. Returns its name, or null when registration failed.
const char* RegisterBatchingVfs();

} // namespace storebench
