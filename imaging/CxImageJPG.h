#pragma once
// JPEG over libjpeg (interface 62): libjpeg does the compression work, this class
// hands it the stream and the pixels. The EXIF reader (CxExifInfo) is our own code and
// reads the markers in front of the image data.
#include "imaging/CxImage.h"

#include <memory>

class CxImageJPG : public CxImage {
public:
    // What the EXIF and JPEG markers of a file say.
    struct EXIFINFO {
        char Version[5];
        char CameraMake[32];
        char CameraModel[40];
        char DateTime[20];
        int Height, Width;
        int Orientation;
        int IsColor;
        int Process;
        int FlashUsed;
        float FocalLength;
        float ExposureTime;
        float ApertureFNumber;
        float Distance;
        float CCDWidth;
        float ExposureBias;
        int Whitebalance;
        int MeteringMode;
        int ExposureProgram;
        int ISOequivalent;
        int CompressionLevel;
        float FocalplaneXRes;
        float FocalplaneYRes;
        float FocalplaneUnits;
        float Xresolution;
        float Yresolution;
        float ResolutionUnit;
        float Brightness;
        char Comments[1000];
        unsigned char* ThumbnailPointer;  // into the EXIF section's data
        unsigned ThumbnailSize;
        bool IsExif;
    };

    // The JPEG sections (markers with their data) of a file, and the EXIF directories
    // inside its APP1 section. Every offset and length read from the file is checked
    // against the section it points into.
    class CxExifInfo {
    public:
        static constexpr int MAX_SECTIONS = 20;
        static constexpr int EXIF_READ_EXIF = 0x01;
        static constexpr int EXIF_READ_IMAGE = 0x02;
        static constexpr int EXIF_READ_ALL = 0x03;
        static constexpr int PSEUDO_IMAGE_MARKER = 0x123;

        explicit CxExifInfo(EXIFINFO* info = nullptr);
        ~CxExifInfo();
        CxExifInfo(const CxExifInfo&) = delete;
        CxExifInfo& operator=(const CxExifInfo&) = delete;

        bool DecodeExif(CxFile* hFile, int nReadMode = EXIF_READ_EXIF);
        bool EncodeExif(CxFile* hFile);
        void DiscardAllButExif();
        const char* GetLastError() const { return m_szLastError; }
        int GetSectionsRead() const { return SectionsRead; }

        struct Section {
            unsigned char* Data;
            int Type;
            unsigned Size;
        };
        const Section* FindSection(int SectionType) const;

        bool process_EXIF(unsigned char* CharBuf, unsigned int length);
        void process_COM(const unsigned char* Data, int length);
        void process_SOFn(const unsigned char* Data, int marker);
        double ConvertAnyFormat(const unsigned char* ValuePtr, int Format);
        int Get16m(const void* Short);
        int Get16u(const void* Short);
        long Get32s(const void* Long);
        unsigned long Get32u(const void* Long);

    private:
        bool ProcessExifDir(unsigned char* DirStart, unsigned char* OffsetBase, unsigned ExifLength,
                            EXIFINFO* const pInfo, unsigned char** const LastExifRefdP, int NestingLevel = 0);
        bool Fail(const char* text);

        EXIFINFO* m_exifinfo;
        bool freeinfo;
        char m_szLastError[256];
        int ExifImageWidth;
        bool MotorolaOrder;
        Section Sections[MAX_SECTIONS];
        int SectionsRead;
        uint64_t m_thumbOffset = 0;
        uint64_t m_thumbLength = 0;
    };

    CxImageJPG();
    ~CxImageJPG() override;

    bool Decode(CxFile* hFile);
    bool Encode(CxFile* hFile);
    bool DecodeExif(CxFile* hFile);

    const EXIFINFO& GetExifInfo() const { return m_exifinfo; }
    void SetSmoothing(int smoothing) { m_nSmoothing = smoothing; }
    void SetDither(int dither) { m_nDither = dither; }

    // codec option bits (image type JPG)
    enum CODEC_OPTION {
        ENCODE_BASELINE = 0x1,
        ENCODE_ARITHMETIC = 0x2,
        ENCODE_GRAYSCALE = 0x4,
        ENCODE_OPTIMIZE = 0x8,
        ENCODE_PROGRESSIVE = 0x10,
        ENCODE_SMOOTHING = 0x40,
        DECODE_GRAYSCALE = 0x80,
        DECODE_QUANTIZE = 0x100,
        DECODE_DITHER = 0x200,
        DECODE_ONEPASS = 0x400,
        DECODE_NOSMOOTH = 0x800,
        ENCODE_SUBSAMPLE_422 = 0x1000,
        ENCODE_SUBSAMPLE_444 = 0x2000,
    };

private:
    std::unique_ptr<CxExifInfo> m_exif;
    EXIFINFO m_exifinfo;
    int m_nSmoothing = 0;
    int m_nDither = 0;
};
