#pragma once
// Windows metafiles (placeable WMF) and enhanced metafiles, rendered into a bitmap
// through the drawing layer's metafile player. Writing is not supported.
#include "imaging/CxImage.h"
#include "platform/gdi/MetafilePlayer.h"

class CxImageWMF : public CxImage {
public:
    CxImageWMF() : CxImage(CxImageFormat::Wmf) {}

    bool Decode(CxFile* hFile) { return Decode(hFile, 0, 0); }
    bool Decode(CxFile* hFile, LONG nForceWidth, LONG nForceHeight);
    bool Encode(CxFile* hFile);

#pragma pack(push, 2)
    struct METAFILEHEADER {
        DWORD key;
        WORD hmf;
        int16_t bbox_left, bbox_top, bbox_right, bbox_bottom;
        WORD inch;
        DWORD reserved;
        WORD checksum;
    };
#pragma pack(pop)

    static bool CheckMetafileHeader(const METAFILEHEADER* metafileheader);
    static HENHMETAFILE ConvertWmfFiletoEmf(CxFile* fp, METAFILEHEADER* metafileheader);
    static HENHMETAFILE ConvertEmfFiletoEmf(CxFile* fp, ENHMETAHEADER* pemfh);
    static void ShrinkMetafile(int& width, int& height);

private:
    const char* Render(HENHMETAFILE hMeta, LONG cx, LONG cy);
};

static_assert(sizeof(CxImageWMF::METAFILEHEADER) == 22);
