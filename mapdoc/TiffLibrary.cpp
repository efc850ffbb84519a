/*
 * Loads libtiff by name on the first call to Get and resolves each function the program needs into
 * a member pointer. When the library cannot be opened or any function is missing, the object keeps
 * its default members and m_usable stays false.
 */
#include "mapdoc/TiffLibrary.h"

#include "platform/base/LibrarySymbols.h"

#include <dlfcn.h>

const TiffLibrary& TiffLibrary::Get()
{
    // A function-local static is built once, on the first call, and C++ makes that initialization
    // thread-safe.
    static const TiffLibrary library(BRELLIX_TIFF_LIBRARY);
    return library;
}

TiffLibrary::TiffLibrary(const char* soname)
{
    // Kept open for the life of the process: the handles it gave out may outlive any caller.
    void* library = soname ? dlopen(soname, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!library)
        return;
    // Each lookup runs before found is tested, so every symbol is tried even after one is missing.
    bool found = librarysymbols::LookUp(library, "TIFFClientOpen", ClientOpen);
    found = librarysymbols::LookUp(library, "TIFFClose", Close) && found;
    found = librarysymbols::LookUp(library, "TIFFFlush", Flush) && found;
    found = librarysymbols::LookUp(library, "TIFFSetErrorHandler", SetErrorHandler) && found;
    found = librarysymbols::LookUp(library, "TIFFSetWarningHandler", SetWarningHandler) && found;
    found = librarysymbols::LookUp(library, "TIFFGetField", GetField) && found;
    found = librarysymbols::LookUp(library, "TIFFGetFieldDefaulted", GetFieldDefaulted) && found;
    found = librarysymbols::LookUp(library, "TIFFSetField", SetField) && found;
    found = librarysymbols::LookUp(library, "TIFFWriteScanline", WriteScanline) && found;
    found = librarysymbols::LookUp(library, "TIFFSetDirectory", SetDirectory) && found;
    found = librarysymbols::LookUp(library, "TIFFNumberOfDirectories", NumberOfDirectories) && found;
    found = librarysymbols::LookUp(library, "TIFFIsTiled", IsTiled) && found;
    found = librarysymbols::LookUp(library, "TIFFIsCODECConfigured", IsCodecConfigured) && found;
    found = librarysymbols::LookUp(library, "TIFFNumberOfStrips", NumberOfStrips) && found;
    found = librarysymbols::LookUp(library, "TIFFStripSize", StripSize) && found;
    found = librarysymbols::LookUp(library, "TIFFReadEncodedStrip", ReadEncodedStrip) && found;
    found = librarysymbols::LookUp(library, "TIFFRGBAImageOK", RgbaImageOk) && found;
    found = librarysymbols::LookUp(library, "TIFFReadRGBAImageOriented", ReadRgbaImageOriented) && found;
    // A missing symbol resets every member by assigning a library built from null, which returns
    // at once with its defaults.
    if (found) {
        m_usable = true;
        return;
    }
    *this = TiffLibrary(nullptr);
}
