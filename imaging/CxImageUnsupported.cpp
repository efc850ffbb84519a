/*
 * A codec that never succeeds: decoding consumes four bytes and encoding first passes
 * EncodeSafeCheck, then both record an error naming the format and return false.
 */
#include "imaging/CxImageUnsupported.h"

#include <cstdio>

CxImageUnsupported::CxImageUnsupported(DWORD imagetype, const char* name) : CxImage(imagetype), m_name(name) {}

bool CxImageUnsupported::Decode(CxFile* hFile)
{
    if (!hFile) {
        SetLastError("null file handler");
        return false;
    }
    BYTE signature[4];
    hFile->Read(signature, 1, sizeof signature);
    char text[64];
    // A long name is cut so the message fits in 64 bytes.
    std::snprintf(text, sizeof text, "unsupported format: %s", m_name);
    SetLastError(text);
    return false;
}

bool CxImageUnsupported::Encode(CxFile* hFile)
{
    if (!EncodeSafeCheck(hFile))
        return false;
    char text[64];
    std::snprintf(text, sizeof text, "unsupported format: %s", m_name);
    SetLastError(text);
    return false;
}
