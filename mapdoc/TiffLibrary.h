#pragma once
// libtiff, opened the first time a TIFF is written or read (the map's PDF export) instead of
// at every start: with the libraries it pulls in (WebP, LERC, JBIG, libdeflate) it is five
// more objects for the dynamic loader to map and relocate before the first window, and every
// symbol the loader looks up at start passes over them. The handful of functions the program
// calls are looked up once.
#include <tiffio.h>

class TiffLibrary {
public:
    // The library of the build, opened on the first call (from any thread) and kept open for
    // the life of the process.
    static const TiffLibrary& Get();

    // Opens `soname` (e.g. "libtiff.so.6") and looks up every function; when the library
    // cannot be opened or lacks one of them, the table is not usable.
    explicit TiffLibrary(const char* soname);

    // Whether every function below was found. When not, all of them are null and TIFF
    // streams cannot be opened (the callers report it as a file they cannot write or read).
    bool Usable() const { return m_usable; }

    decltype(&TIFFClientOpen) ClientOpen = nullptr;
    decltype(&TIFFClose) Close = nullptr;
    decltype(&TIFFFlush) Flush = nullptr;
    decltype(&TIFFSetErrorHandler) SetErrorHandler = nullptr;
    decltype(&TIFFSetWarningHandler) SetWarningHandler = nullptr;
    decltype(&TIFFGetField) GetField = nullptr;
    decltype(&TIFFGetFieldDefaulted) GetFieldDefaulted = nullptr;
    decltype(&TIFFSetField) SetField = nullptr;
    decltype(&TIFFWriteScanline) WriteScanline = nullptr;
    decltype(&TIFFSetDirectory) SetDirectory = nullptr;
    decltype(&TIFFNumberOfDirectories) NumberOfDirectories = nullptr;
    decltype(&TIFFIsTiled) IsTiled = nullptr;
    decltype(&TIFFIsCODECConfigured) IsCodecConfigured = nullptr;
    decltype(&TIFFNumberOfStrips) NumberOfStrips = nullptr;
    decltype(&TIFFStripSize) StripSize = nullptr;
    decltype(&TIFFReadEncodedStrip) ReadEncodedStrip = nullptr;
    decltype(&TIFFRGBAImageOK) RgbaImageOk = nullptr;
    decltype(&TIFFReadRGBAImageOriented) ReadRgbaImageOriented = nullptr;

private:
    bool m_usable = false;
};
