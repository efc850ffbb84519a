#pragma once
// Which library something was made for: the id its store keeps and where the store file lies
// (see store::LibraryIdentity). Two stores are the same library only when both agree: a file
// copy of a store carries its id to another place, and a store put in another's place is given
// an id of its own.
#include "platform/base/CString.h"

struct LibraryName {
    CString id;    // hex digits; empty when the store keeps none
    CString path;  // the store file's full path, code page 936
    bool Known() const { return !id.IsEmpty() && !path.IsEmpty(); }
    bool operator==(const LibraryName& other) const { return id == other.id && path == other.path; }
};
