#pragma once
// The library a store holds, told apart from every other: a random id made once and kept in the
// store (row kRow of table binit), together with the full path of the store file. A file copy of
// a store keeps the id but lies elsewhere; a store that takes another's place (a restored backup,
// a copy from the cloud) is given a new id, and so is a new store. A store written by an earlier
// version has no id until it is first opened; it is then added beside the settings, and nothing
// the user saved is touched.
#include "store/LibraryName.h"

#include <string>

class Query;

namespace store {

class LibraryIdentity {
public:
    // The settings row that keeps the id (its bvalue2).
    static constexpr int kRow = 100;

    // Adds an id to a store that has none, through `q` (in the caller's transaction, if any);
    // a store that has one is only read. False when it could not be written.
    static bool EnsureId(Query& q);
    // Gives the store a new id in place of the one it has: it now holds another library than
    // the one it was copied from. False, the old id kept, when it could not be written.
    static bool RenewId(Query& q);
    // The library of the store at `storePath` (the path the program opens it by), read through
    // `q` on that store; its id is empty when the store keeps none.
    static LibraryName Read(Query& q, const std::string& storePath);
};

} // namespace store
