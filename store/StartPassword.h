#pragma once
// The start-up password as it is kept in the store: never the text itself but a salted,
// slow hash ("$pbkdf2-sha256$<rounds>$<salt hex>$<hash hex>"). A value written before hashing
// (plain text) is still accepted once; the caller then replaces it by its hash.
#include "platform/base/CString.h"

namespace store {

// A new salted hash of `password` (code page 936 bytes as typed).
CString HashStartPassword(const CString& password);

// Whether `stored` is in the hashed form.
bool IsHashedPassword(const CString& stored);

// Whether `entered` matches `stored`: for a hash, by recomputing it with the stored salt and
// rounds; for a plain stored value, byte for byte (letter case counts). Compares in constant
// time; an unreadable hash never matches.
bool CheckStartPassword(const CString& stored, const CString& entered);

// Overwrites the text's bytes before it is released.
void WipeText(CString& text);

} // namespace store
