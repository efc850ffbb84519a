#pragma once
// Why a store file cannot serve as the library: found by looking at the file and its folder,
// so that start-up can tell the user which of the causes it is instead of showing one report
// for all of them.
#include "platform/base/CString.h"

namespace store {

enum class StoreProblem {
    None,           // usable, or not there yet in a writable folder (it will be created)
    WrongKey,       // a store file that the store password does not open
    Damaged,        // opens with the password, but its pages do not read as a database (a first
                    // page that no longer deciphers while later ones do, a file cut short or
                    // emptied to no bytes)
    NotAStore,      // some other file: text, a database in clear
    FolderInTheWay, // a folder has the store's name
    ReadOnly,       // the file or its folder cannot be written
    MissingFolder,  // the folder that should hold it does not exist
    NoSpace,        // a write found no room (found by writing, never by looking)
    InUse,          // another running program holds the store (see StoreLock)
};

// Looks at the store file `path` (code page 936). `deep` also reads every page and checks the
// shape of every table on them (SQLite's quick check; it takes longer on a large store);
// otherwise only the file system and the first page are examined, and when the first page does
// not decipher under the store key, the pages after it tell a damaged first page from a store
// enciphered under another key.
StoreProblem DiagnoseStore(const char* path, bool deep = false);

// The sentence, in the program's code page, that start-up shows in its message box; empty
// for None.
CString StoreProblemText(StoreProblem problem);

// Why a write was refused, from the result code of the failed statement (Query::last_error),
// as a sentence in the program's code page for the message that tells the user; a generic
// sentence for codes without one of their own.
CString StoreWriteFailureText(int resultCode);

// Why a write waited in vain for another connection: a writer holds the store (`writeLock`:
// the write could not start) or readers do (its commit could not end). `path` is the store
// file; the holding program is named when the system tells which it is.
CString StoreLockHeldText(bool writeLock, const char* path);

} // namespace store
