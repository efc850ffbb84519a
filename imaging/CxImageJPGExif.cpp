/*
 * Reads a JPEG file's marker segments into the CxExifInfo section table, fills an EXIFINFO from
 * the EXIF, comment and frame-header segments, and can write the kept segments back out.
 * DecodeExif reads each segment into a malloc'd buffer that the table owns and frees. APP1
 * segments go to process_EXIF, which walks the TIFF directories through the recursive
 * ProcessExifDir and ConvertAnyFormat; COM and SOFn segments fill the comment and size fields. The
 * EXIF byte order is set by process_EXIF and used by Get16u/Get32u. EncodeExif needs an earlier
 * DecodeExif with EXIF_READ_IMAGE, so that the image data after SOS is the last section.
 */
#include "imaging/CxImageJPG.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Marker codes are the byte that follows 0xFF. Sections store them in Section::Type, and
// EncodeExif writes them back from there.
constexpr int M_SOS = 0xDA;
constexpr int M_EOI = 0xD9;
constexpr int M_JFIF = 0xE0;
constexpr int M_EXIF = 0xE1;
constexpr int M_COM = 0xFE;

constexpr int NUM_FORMATS = 12;
constexpr int FMT_BYTE = 1;
constexpr int FMT_USHORT = 3;
constexpr int FMT_ULONG = 4;
constexpr int FMT_URATIONAL = 5;
constexpr int FMT_SBYTE = 6;
constexpr int FMT_SSHORT = 8;
constexpr int FMT_SLONG = 9;
constexpr int FMT_SRATIONAL = 10;
constexpr int FMT_SINGLE = 11;
constexpr int FMT_DOUBLE = 12;
// Byte size of one component, indexed by EXIF format code 1..12. Index 0 is unused because
// ProcessExifDir rejects format codes outside 1..NUM_FORMATS before indexing.
constexpr unsigned BytesPerFormat[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

constexpr int TAG_MAKE = 0x010F;
constexpr int TAG_MODEL = 0x0110;
constexpr int TAG_ORIENTATION = 0x0112;
constexpr int TAG_XRESOLUTION = 0x011A;
constexpr int TAG_YRESOLUTION = 0x011B;
constexpr int TAG_RESOLUTIONUNIT = 0x0128;
constexpr int TAG_THUMBNAIL_OFFSET = 0x0201;
constexpr int TAG_THUMBNAIL_LENGTH = 0x0202;
constexpr int TAG_EXPOSURETIME = 0x829A;
constexpr int TAG_FNUMBER = 0x829D;
constexpr int TAG_EXIF_OFFSET = 0x8769;
constexpr int TAG_EXPOSURE_PROGRAM = 0x8822;
constexpr int TAG_ISO_EQUIVALENT = 0x8827;
constexpr int TAG_EXIF_VERSION = 0x9000;
constexpr int TAG_DATETIME_ORIGINAL = 0x9003;
constexpr int TAG_COMPRESSION_LEVEL = 0x9102;
constexpr int TAG_SHUTTERSPEED = 0x9201;
constexpr int TAG_APERTURE = 0x9202;
constexpr int TAG_BRIGHTNESS = 0x9203;
constexpr int TAG_EXPOSURE_BIAS = 0x9204;
constexpr int TAG_MAXAPERTURE = 0x9205;
constexpr int TAG_SUBJECT_DISTANCE = 0x9206;
constexpr int TAG_METERING_MODE = 0x9207;
constexpr int TAG_WHITEBALANCE = 0x9208;
constexpr int TAG_FLASH = 0x9209;
constexpr int TAG_FOCALLENGTH = 0x920A;
constexpr int TAG_USERCOMMENT = 0x9286;
constexpr int TAG_EXIF_IMAGEWIDTH = 0xA002;
constexpr int TAG_EXIF_IMAGELENGTH = 0xA003;
constexpr int TAG_INTEROP_OFFSET = 0xA005;
constexpr int TAG_FOCALPLANEXRES = 0xA20E;
constexpr int TAG_FOCALPLANEYRES = 0xA20F;
constexpr int TAG_FOCALPLANEUNITS = 0xA210;

// Resolution units 1..5 as fractions of an inch.
float UnitScale(int unit)
{
    switch (unit) {
    case 1:
    case 2: return 1.0f;
    case 3: return 0.3937007874f;
    case 4: return 0.03937007874f;
    case 5: return 0.00003937007874f;
    default: return 0.0f;
    }
}

// Copies at most capacity-1 bytes and always terminates the string, so capacity must be at least
// 1. For example, capacity 5 with 8 bytes available copies 4 bytes and puts the terminator at
// dst[4].
void CopyText(char* dst, size_t capacity, const unsigned char* src, size_t available)
{
    size_t n = available < capacity - 1 ? available : capacity - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

} // namespace

// When no EXIFINFO is passed, the object allocates a zeroed one and owns it, and freeinfo records
// that the destructor must free it. A caller-supplied struct is only filled in, never freed.
CxImageJPG::CxExifInfo::CxExifInfo(EXIFINFO* info)
{
    if (info) {
        m_exifinfo = info;
        freeinfo = false;
    } else {
        m_exifinfo = static_cast<EXIFINFO*>(std::calloc(1, sizeof(EXIFINFO)));
        freeinfo = true;
    }
    m_szLastError[0] = 0;
    ExifImageWidth = 0;
    MotorolaOrder = false;
    SectionsRead = 0;
    std::memset(Sections, 0, sizeof Sections);
}

// Only the first SectionsRead entries hold live buffers. Callers that drop a section also
// decrement SectionsRead, so this loop frees each buffer once.
CxImageJPG::CxExifInfo::~CxExifInfo()
{
    for (int i = 0; i < SectionsRead; i++)
        std::free(Sections[i].Data);
    if (freeinfo)
        std::free(m_exifinfo);
}

// Stores the message for GetLastError and returns false, so callers can write "return Fail(...)".
bool CxImageJPG::CxExifInfo::Fail(const char* text)
{
    std::snprintf(m_szLastError, sizeof m_szLastError, "%s", text);
    return false;
}

// Always big-endian, as JPEG segment headers are, no matter which EXIF byte order is in use.
int CxImageJPG::CxExifInfo::Get16m(const void* Short)
{
    const auto* p = static_cast<const unsigned char*>(Short);
    return (p[0] << 8) | p[1];
}

// Byte order comes from MotorolaOrder, which process_EXIF sets from the "II"/"MM" marker. Calls
// made before that read little-endian.
int CxImageJPG::CxExifInfo::Get16u(const void* Short)
{
    const auto* p = static_cast<const unsigned char*>(Short);
    return MotorolaOrder ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
}

// Reinterprets the 32-bit unsigned value as two's complement, so 0xFFFFFFFF gives -1.
long CxImageJPG::CxExifInfo::Get32s(const void* Long)
{
    return long(int32_t(Get32u(Long)));
}

unsigned long CxImageJPG::CxExifInfo::Get32u(const void* Long)
{
    const auto* p = static_cast<const unsigned char*>(Long);
    if (MotorolaOrder)
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Returns true once an SOS segment is reached. Every other exit is a failure, and the sections
// read so far stay in the table for the destructor to free.
bool CxImageJPG::CxExifInfo::DecodeExif(CxFile* hFile, int nReadMode)
{
    if (!hFile)
        return false;
    // The file must start with the SOI marker bytes FF D8.
    if (hFile->GetC() != 0xFF || hFile->GetC() != 0xD8)
        return false;

    for (;;) {
        if (SectionsRead >= MAX_SECTIONS)
            return Fail("Too many sections in jpg file");

        int marker = 0;
        // Skips 0xFF fill bytes before a marker. Up to six are tolerated; a seventh 0xFF in a row
        // fails.
        for (int a = 0; a < 7; a++) {
            marker = hFile->GetC();
            if (marker != 0xFF)
                break;
            if (a >= 6)
                return Fail("too many padding bytes");
        }
        if (marker == 0xFF)
            return Fail("too many padding bytes!");
        // A negative value from GetC is taken as end of file.
        if (marker < 0)
            return Fail("Premature end of file?");

        int lh = hFile->GetC();
        int ll = hFile->GetC();
        if (lh < 0 || ll < 0)
            return Fail("Premature end of file?");
        // The length field counts itself, so 2 is the smallest valid value. Data keeps those two
        // bytes at the front, which means segment bodies start at Data+2 and EncodeExif can write
        // Data back unchanged.
        unsigned itemlen = unsigned((lh << 8) | ll);
        if (itemlen < 2)
            return Fail("invalid marker");

        auto* Data = static_cast<unsigned char*>(std::malloc(itemlen));
        if (!Data)
            return Fail("Could not allocate memory");
        Data[0] = BYTE(lh);
        Data[1] = BYTE(ll);
        if (hFile->Read(Data + 2, 1, itemlen - 2) != itemlen - 2) {
            std::free(Data);
            return Fail("Premature end of file?");
        }
        // The segment is stored before the switch. Cases that don't want it free Data and
        // decrement SectionsRead.
        Section& section = Sections[SectionsRead];
        section.Type = marker;
        section.Data = Data;
        section.Size = itemlen;
        SectionsRead++;

        switch (marker) {
        case M_SOS:
            if (nReadMode & EXIF_READ_IMAGE) {
                if (SectionsRead >= MAX_SECTIONS)
                    return Fail("Too many sections in jpg file");
                // The bytes after SOS are the entropy-coded data. They are read as one
                // pseudo-section to end of file, and at least one byte is allocated so the pointer
                // is non-null even when nothing follows.
                int32_t cp = hFile->Tell();
                int32_t ep = hFile->Size();
                unsigned size = ep > cp ? unsigned(ep - cp) : 0;
                auto* rest = static_cast<unsigned char*>(std::malloc(size ? size : 1));
                if (!rest)
                    return Fail("could not allocate data for entire image");
                if (hFile->Read(rest, 1, size) != size) {
                    std::free(rest);
                    return Fail("could not read the rest of the image");
                }
                Section& image = Sections[SectionsRead++];
                image.Type = PSEUDO_IMAGE_MARKER;
                image.Data = rest;
                image.Size = size;
            }
            return true;
        case M_EOI:
            return Fail("No image in jpeg!");
        case M_COM:
            process_COM(Data, int(itemlen));
            break;
        // JFIF APP0 segments are dropped, so EncodeExif adds its own APP0 header where needed.
        case M_JFIF:
            std::free(Data);
            SectionsRead--;
            break;
        case M_EXIF:
            // Only APP1 segments starting with "Exif" are kept, and only when EXIF_READ_EXIF is
            // set. Data+2 skips the length bytes, so process_EXIF sees the "Exif" header first.
            if ((nReadMode & EXIF_READ_EXIF) && itemlen >= 6 && std::memcmp(Data + 2, "Exif", 4) == 0) {
                m_exifinfo->IsExif = process_EXIF(Data + 2, itemlen - 2);
            } else {
                std::free(Data);
                SectionsRead--;
            }
            break;
        default:
            // SOFn markers are 0xC0..0xCF apart from 0xC4, 0xC8 and 0xCC, which are not frame
            // headers. Eight bytes are needed because process_SOFn reads up to Data[7].
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC &&
                itemlen >= 8)
                process_SOFn(Data, marker);
            break;
        }
    }
}

// CharBuf holds "Exif\0\0" and then a TIFF header. Every EXIF offset counts from CharBuf+6, and
// length-6 bytes lie past that base.
bool CxImageJPG::CxExifInfo::process_EXIF(unsigned char* CharBuf, unsigned int length)
{
    m_exifinfo->FlashUsed = 0;
    m_exifinfo->Comments[0] = 0;
    ExifImageWidth = 0;

    static const unsigned char ExifHeader[] = "Exif\0\0";
    if (length < 14 || std::memcmp(CharBuf, ExifHeader, 6) != 0)
        return Fail("Incorrect Exif header");
    if (std::memcmp(CharBuf + 6, "II", 2) == 0)
        MotorolaOrder = false;
    else if (std::memcmp(CharBuf + 6, "MM", 2) == 0)
        MotorolaOrder = true;
    else
        return Fail("Invalid Exif alignment marker.");
    // 0x2A is the TIFF magic number, read in the byte order just chosen.
    if (Get16u(CharBuf + 8) != 0x2A)
        return Fail("Invalid Exif start (1)");

    unsigned long FirstOffset = Get32u(CharBuf + 10);
    unsigned char* LastExifRefd = CharBuf;
    // The first directory is read at base offset 8, the usual place. If the header names a later
    // offset, that directory is read as well.
    if (!ProcessExifDir(CharBuf + 14, CharBuf + 6, length - 6, m_exifinfo, &LastExifRefd))
        return false;
    if (FirstOffset > 8) {
        if (FirstOffset >= length - 6)
            return Fail("Illegal subdirectory link");
        if (!ProcessExifDir(CharBuf + 6 + FirstOffset, CharBuf + 6, length - 6, m_exifinfo, &LastExifRefd))
            return false;
    }
    // CCD width in inches, as pixel width times inches per unit divided by pixels per unit. For
    // example, 4000 px at 2000 px per cm (units 0.3937) gives 4000*0.3937/2000 ≈ 0.79.
    if (m_exifinfo->FocalplaneXRes != 0)
        m_exifinfo->CCDWidth = float(ExifImageWidth * m_exifinfo->FocalplaneUnits / m_exifinfo->FocalplaneXRes);
    return true;
}

// Parses one directory and, through recursion, its subdirectories and the chained next directory.
// Every pointer is checked against OffsetBase+ExifLength. NestingLevel stops recursion after four
// levels so that looping links end.
bool CxImageJPG::CxExifInfo::ProcessExifDir(unsigned char* DirStart, unsigned char* OffsetBase, unsigned ExifLength,
                                            EXIFINFO* const pInfo, unsigned char** const LastExifRefdP,
                                            int NestingLevel)
{
    if (NestingLevel > 4)
        return Fail("Maximum directory nesting exceeded (corrupt exif header)");

    unsigned char* const end = OffsetBase + ExifLength;
    if (DirStart < OffsetBase || DirStart + 2 > end)
        return Fail("Illegally sized directory");
    int NumDirEntries = Get16u(DirStart);
    // Each entry is 12 bytes: tag (2), format (2), component count (4), then either the value
    // itself or a 4-byte offset to it.
    if (DirStart + 2 + size_t(NumDirEntries) * 12 > end)
        return Fail("Illegally sized directory");

    for (int de = 0; de < NumDirEntries; de++) {
        unsigned char* DirEntry = DirStart + 2 + 12 * de;
        int Tag = Get16u(DirEntry);
        int Format = Get16u(DirEntry + 2);
        unsigned long Components = Get32u(DirEntry + 4);
        if (Format < 1 || Format > NUM_FORMATS)
            return Fail("Illegal format code in EXIF dir");
        // ByteCount is computed in 64 bits, so a huge component count can't wrap. For example,
        // format 5 (rational) with count 1 gives 8 bytes, more than fits inline, so an offset is
        // used.
        uint64_t ByteCount = uint64_t(Components) * BytesPerFormat[Format];

        unsigned char* ValuePtr;
        if (ByteCount > 4) {
            uint64_t OffsetVal = Get32u(DirEntry + 8);
            if (OffsetVal + ByteCount > ExifLength)
                return Fail("Illegal pointer offset value in EXIF.");
            ValuePtr = OffsetBase + OffsetVal;
        } else {
            ValuePtr = DirEntry + 8;
        }
        // Tracks the furthest byte that any value reaches inside the EXIF data.
        if (*LastExifRefdP < ValuePtr + ByteCount)
            *LastExifRefdP = ValuePtr + ByteCount;

        // a value shorter than its format reads as 0
        double value = ByteCount >= BytesPerFormat[Format] ? ConvertAnyFormat(ValuePtr, Format) : 0.0;

        switch (Tag) {
        case TAG_MAKE: CopyText(pInfo->CameraMake, 32, ValuePtr, size_t(ByteCount)); break;
        case TAG_MODEL: CopyText(pInfo->CameraModel, 40, ValuePtr, size_t(ByteCount)); break;
        case TAG_EXIF_VERSION: CopyText(pInfo->Version, 5, ValuePtr, size_t(ByteCount)); break;
        case TAG_DATETIME_ORIGINAL: CopyText(pInfo->DateTime, 20, ValuePtr, size_t(ByteCount)); break;
        // Orientation values outside 1..8 record an error message but don't stop the parse; the
        // field is set to 0.
        case TAG_ORIENTATION:
            pInfo->Orientation = int(CxImage::ClampToLong(value));
            if (pInfo->Orientation < 1 || pInfo->Orientation > 8) {
                Fail("Undefined rotation value");
                pInfo->Orientation = 0;
            }
            break;
        case TAG_USERCOMMENT: {
            size_t n = size_t(ByteCount);
            char text[1000];
            size_t len = n < sizeof text - 1 ? n : sizeof text - 1;
            std::memcpy(text, ValuePtr, len);
            text[len] = 0;
            // Trims trailing spaces. Text that starts with "ASCII" then skips to the first byte
            // that is neither null nor space within bytes 5..9. If there is none, the comment is
            // empty.
            for (size_t a = len; a-- > 0;) {
                if (text[a] != ' ')
                    break;
                text[a] = 0;
            }
            size_t from = 0;
            if (len >= 5 && std::memcmp(text, "ASCII", 5) == 0) {
                from = len;
                for (size_t a = 5; a < 10 && a < len; a++) {
                    char c = text[a];
                    if (c != '\0' && c != ' ') {
                        from = a;
                        break;
                    }
                }
            }
            const char* start = from < len ? text + from : "";
            // At most 199 characters are stored, well inside the 1000-byte Comments buffer.
            size_t copy = std::min<size_t>(std::strlen(start), 199);
            std::memcpy(pInfo->Comments, start, copy);
            pInfo->Comments[copy] = 0;
            break;
        }
        case TAG_FNUMBER: pInfo->ApertureFNumber = float(value); break;
        case TAG_APERTURE:
        case TAG_MAXAPERTURE:
            // Aperture tags hold APEX values, and the f-number is 2^(value/2). For example, 4
            // gives f/4. An explicit FNumber read earlier takes precedence.
            if (pInfo->ApertureFNumber == 0)
                pInfo->ApertureFNumber = float(std::exp(value * std::log(2.0) * 0.5));
            break;
        case TAG_BRIGHTNESS: pInfo->Brightness = float(value); break;
        case TAG_FOCALLENGTH: pInfo->FocalLength = float(value); break;
        case TAG_SUBJECT_DISTANCE: pInfo->Distance = float(value); break;
        case TAG_EXPOSURETIME: pInfo->ExposureTime = float(value); break;
        case TAG_SHUTTERSPEED:
            if (pInfo->ExposureTime == 0)
                pInfo->ExposureTime = float(1 / std::exp(value * std::log(2.0)));
            break;
        // Only the low three bits decide whether the flash fired.
        case TAG_FLASH: pInfo->FlashUsed = (int(CxImage::ClampToLong(value)) & 7) != 0; break;
        case TAG_EXIF_IMAGELENGTH:
        case TAG_EXIF_IMAGEWIDTH:
            // Width and length share one maximum, so ExifImageWidth ends up as the larger image
            // dimension.
            if (ExifImageWidth < int(CxImage::ClampToLong(value)))
                ExifImageWidth = int(CxImage::ClampToLong(value));
            break;
        case TAG_FOCALPLANEXRES: pInfo->FocalplaneXRes = float(value); break;
        case TAG_FOCALPLANEYRES: pInfo->FocalplaneYRes = float(value); break;
        case TAG_RESOLUTIONUNIT: pInfo->ResolutionUnit = UnitScale(int(CxImage::ClampToLong(value))); break;
        case TAG_FOCALPLANEUNITS: pInfo->FocalplaneUnits = UnitScale(int(CxImage::ClampToLong(value))); break;
        case TAG_EXPOSURE_BIAS: pInfo->ExposureBias = float(value); break;
        case TAG_WHITEBALANCE: pInfo->Whitebalance = int(CxImage::ClampToLong(value)); break;
        case TAG_METERING_MODE: pInfo->MeteringMode = int(CxImage::ClampToLong(value)); break;
        case TAG_EXPOSURE_PROGRAM: pInfo->ExposureProgram = int(CxImage::ClampToLong(value)); break;
        case TAG_ISO_EQUIVALENT:
            pInfo->ISOequivalent = int(CxImage::ClampToLong(value));
            // Values below 50 are scaled by 200. For example, 2 becomes 400.
            if (pInfo->ISOequivalent < 50)
                pInfo->ISOequivalent *= 200;
            break;
        case TAG_COMPRESSION_LEVEL: pInfo->CompressionLevel = int(CxImage::ClampToLong(value)); break;
        case TAG_XRESOLUTION: pInfo->Xresolution = float(value); break;
        case TAG_YRESOLUTION: pInfo->Yresolution = float(value); break;
        case TAG_THUMBNAIL_OFFSET: m_thumbOffset = uint64_t(value); break;
        case TAG_THUMBNAIL_LENGTH: m_thumbLength = uint64_t(value); break;
        default: break;
        }

        // Subdirectory pointers are followed after the tag is stored. Offsets of 8 or less are
        // ignored, because the first directory itself sits at 8.
        if ((Tag == TAG_EXIF_OFFSET || Tag == TAG_INTEROP_OFFSET) && ByteCount >= 4) {
            unsigned long offset = Get32u(ValuePtr);
            if (offset > 8) {
                if (offset >= ExifLength)
                    return Fail("Illegal subdirectory link");
                if (!ProcessExifDir(OffsetBase + offset, OffsetBase, ExifLength, pInfo, LastExifRefdP,
                                    NestingLevel + 1))
                    return false;
            }
        }
    }

    // The 4 bytes after the entries link to the next directory, and 0 ends the chain. The link is
    // read only when those bytes lie inside the data.
    unsigned char* link = DirStart + 2 + 12 * size_t(NumDirEntries);
    if (link + 4 <= end) {
        unsigned long offset = Get32u(link);
        if (offset) {
            if (offset >= ExifLength)
                return Fail("Illegal subdirectory link");
            if (!ProcessExifDir(OffsetBase + offset, OffsetBase, ExifLength, pInfo, LastExifRefdP, NestingLevel + 1))
                return false;
        }
    }

    // The thumbnail offset and length may come from different directories, so they are kept in
    // members. The pointer is set only once both are known and the range fits. It points into the
    // section's buffer and is valid only while that section exists.
    if (m_thumbOffset && m_thumbLength && m_thumbOffset + m_thumbLength <= ExifLength) {
        pInfo->ThumbnailPointer = OffsetBase + m_thumbOffset;
        pInfo->ThumbnailSize = unsigned(m_thumbLength);
    }
    return true;
}

double CxImageJPG::CxExifInfo::ConvertAnyFormat(const unsigned char* ValuePtr, int Format)
{
    switch (Format) {
    case FMT_SBYTE: return *reinterpret_cast<const signed char*>(ValuePtr);
    case FMT_BYTE: return *ValuePtr;
    case FMT_USHORT: return Get16u(ValuePtr);
    case FMT_ULONG: return double(Get32u(ValuePtr));
    case FMT_URATIONAL: {
        double num = double(Get32u(ValuePtr));
        double den = double(Get32u(ValuePtr + 4));
        // A zero denominator gives 0 rather than a division by zero.
        return den == 0 ? 0 : num / den;
    }
    case FMT_SRATIONAL: {
        double num = double(Get32s(ValuePtr));
        double den = double(Get32s(ValuePtr + 4));
        return den == 0 ? 0 : num / den;
    }
    case FMT_SSHORT: return int16_t(Get16u(ValuePtr));
    case FMT_SLONG: return double(Get32s(ValuePtr));
    case FMT_SINGLE: {
        uint32_t bits = uint32_t(Get32u(ValuePtr));
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    case FMT_DOUBLE: {
        // The high word is the first four bytes in Motorola order and the last four otherwise.
        uint64_t hi = Get32u(ValuePtr + (MotorolaOrder ? 0 : 4));
        uint64_t lo = Get32u(ValuePtr + (MotorolaOrder ? 4 : 0));
        uint64_t bits = (hi << 32) | lo;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    default: return 0;
    }
}

// Data still starts with the two length bytes, so text begins at Data[2]. Capping length at 1000
// allows at most 998 characters plus the terminator in Comments.
void CxImageJPG::CxExifInfo::process_COM(const unsigned char* Data, int length)
{
    if (length > 1000)
        length = 1000;
    int nch = 0;
    for (int a = 2; a < length; a++) {
        int ch = Data[a];
        // A CR directly before an LF is dropped, so CRLF becomes LF. Other non-printable bytes
        // become '?'.
        if (ch == '\r' && a + 1 < length && Data[a + 1] == '\n')
            continue;
        if (std::isprint(ch) || ch == '\n' || ch == '\t')
            m_exifinfo->Comments[nch++] = char(ch);
        else
            m_exifinfo->Comments[nch++] = '?';
    }
    m_exifinfo->Comments[nch] = 0;
}

void CxImageJPG::CxExifInfo::process_SOFn(const unsigned char* Data, int marker)
{
    // The frame header holds the length (2), precision (1), height (2), width (2) and component
    // count (1) bytes. Three components are taken as color.
    m_exifinfo->Height = Get16m(Data + 3);
    m_exifinfo->Width = Get16m(Data + 5);
    m_exifinfo->IsColor = Data[7] == 3;
    m_exifinfo->Process = marker;
}

const CxImageJPG::CxExifInfo::Section* CxImageJPG::CxExifInfo::FindSection(int SectionType) const
{
    // The last section is skipped. After a read with EXIF_READ_IMAGE, that last section is the
    // pseudo image section, so finding SOS here proves image data follows it.
    for (int a = 0; a < SectionsRead - 1; a++) {
        if (Sections[a].Type == SectionType)
            return &Sections[a];
    }
    return nullptr;
}

void CxImageJPG::CxExifInfo::DiscardAllButExif()
{
    // Keeps only the first EXIF and first COM sections, in that order, and frees every other
    // buffer.
    Section exif{}, comment{};
    for (int a = 0; a < SectionsRead; a++) {
        if (Sections[a].Type == M_EXIF && !exif.Data)
            exif = Sections[a];
        else if (Sections[a].Type == M_COM && !comment.Data)
            comment = Sections[a];
        else
            std::free(Sections[a].Data);
    }
    SectionsRead = 0;
    if (exif.Data)
        Sections[SectionsRead++] = exif;
    if (comment.Data)
        Sections[SectionsRead++] = comment;
}

bool CxImageJPG::CxExifInfo::EncodeExif(CxFile* hFile)
{
    if (!FindSection(M_SOS))
        return Fail("Can't write exif : didn't read all");
    hFile->PutC(0xFF);
    hFile->PutC(0xD8);
    // A fixed 18-byte APP0 header is written first, unless the first kept section is EXIF or JFIF.
    if (Sections[0].Type != M_EXIF && Sections[0].Type != M_JFIF) {
        static const unsigned char JfifHead[18] = {0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                                                   0x01, 0x01, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};
        hFile->Write(JfifHead, 18, 1);
    }
    // Each section except the last is written as 0xFF, the marker byte and Data, which already
    // starts with its length.
    for (int a = 0; a < SectionsRead - 1; a++) {
        hFile->PutC(0xFF);
        hFile->PutC(BYTE(Sections[a].Type));
        hFile->Write(Sections[a].Data, Sections[a].Size, 1);
    }
    // The last section is the raw image data after SOS. It is written without a marker because it
    // runs to end of file.
    const Section& last = Sections[SectionsRead - 1];
    hFile->Write(last.Data, last.Size, 1);
    return true;
}
