#include "mapdoc/TiffLibrary.h"

#include <dlfcn.h>

namespace {

// Looks `name` up in `library`; false when it is missing.
template <typename Function> bool LookUp(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace

const TiffLibrary& TiffLibrary::Get()
{
    static const TiffLibrary library(BRELLIX_TIFF_LIBRARY);
    return library;
}

TiffLibrary::TiffLibrary(const char* soname)
{
    // Kept open for the life of the process: the handles it gave out may outlive any caller.
    void* library = soname ? dlopen(soname, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!library)
        return;
    bool found = LookUp(library, "TIFFClientOpen", ClientOpen);
    found = LookUp(library, "TIFFClose", Close) && found;
    found = LookUp(library, "TIFFFlush", Flush) && found;
    found = LookUp(library, "TIFFSetErrorHandler", SetErrorHandler) && found;
    found = LookUp(library, "TIFFSetWarningHandler", SetWarningHandler) && found;
    found = LookUp(library, "TIFFGetField", GetField) && found;
    found = LookUp(library, "TIFFGetFieldDefaulted", GetFieldDefaulted) && found;
    found = LookUp(library, "TIFFSetField", SetField) && found;
    found = LookUp(library, "TIFFWriteScanline", WriteScanline) && found;
    found = LookUp(library, "TIFFSetDirectory", SetDirectory) && found;
    found = LookUp(library, "TIFFNumberOfDirectories", NumberOfDirectories) && found;
    found = LookUp(library, "TIFFIsTiled", IsTiled) && found;
    found = LookUp(library, "TIFFIsCODECConfigured", IsCodecConfigured) && found;
    found = LookUp(library, "TIFFNumberOfStrips", NumberOfStrips) && found;
    found = LookUp(library, "TIFFStripSize", StripSize) && found;
    found = LookUp(library, "TIFFReadEncodedStrip", ReadEncodedStrip) && found;
    found = LookUp(library, "TIFFRGBAImageOK", RgbaImageOk) && found;
    found = LookUp(library, "TIFFReadRGBAImageOriented", ReadRgbaImageOriented) && found;
    if (found) {
        m_usable = true;
        return;
    }
    *this = TiffLibrary(nullptr);
}
