#pragma once
// Stand-in for a format whose codec is not part of this build: it reads the first
// bytes as a real decoder would when sniffing, then refuses with "unsupported ...".
#include "imaging/CxImage.h"

class CxImageUnsupported : public CxImage {
public:
    CxImageUnsupported(DWORD imagetype, const char* name);
    bool Decode(CxFile* hFile);
    bool Encode(CxFile* hFile);

private:
    const char* m_name;
};
