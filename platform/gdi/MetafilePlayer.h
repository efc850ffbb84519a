#pragma once
// Metafiles: Windows metafiles (the records of a .wmf after its placeable header) and
// enhanced metafiles are kept as their records and played back through this layer's
// device context, each logical coordinate mapped onto the destination rectangle.
// Records this player does not draw are skipped; every count and offset in a record is
// checked against the record's own size.
#include "platform/gdi/Gdi.h"

#include <cstdint>

struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct SIZEL {
    LONG cx;
    LONG cy;
};

constexpr LONG MM_TEXT_PICT = 1;
constexpr DWORD EMR_HEADER = 1;
constexpr DWORD EMR_EOF = 14;
constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;

struct METAFILEPICT {
    LONG mm;
    LONG xExt;
    LONG yExt;
    HMETAFILE hMF;
};

struct ENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    RECTL rclBounds;  // device units, inclusive
    RECTL rclFrame;   // 0.01 mm
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZEL szlDevice;
    SIZEL szlMillimeters;
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
    SIZEL szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108);

// A Windows metafile (18-byte header and records) as an enhanced-metafile handle. The
// picture description gives the mapping mode the records are meant for; the records'
// window origin and extent map onto the rectangle given to PlayEnhMetaFile.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* bits, HDC refDc, const METAFILEPICT* pict);
// An enhanced metafile (header record first); null when the header is not one.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bits);
// Copies up to size bytes of the header; returns the header size, 0 for a bad handle.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
// The palette entries an enhanced metafile carries (its EOF record); with null entries
// returns their number.
UINT GetEnhMetaFilePaletteEntries(HENHMETAFILE metafile, UINT count, PALETTEENTRY* entries);
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT* rect);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
