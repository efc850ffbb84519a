// Packed attachments through the zip layer: one entry "f16.dat" in an archive in memory.
#include "mapdoc/AttachmentPacking.h"

#include "mapdoc/Zip.h"

#include <algorithm>
#include <memory>

namespace {

constexpr char kEntryName[] = "f16.dat";
constexpr size_t kPieceBytes = size_t{1} << 20;

struct WritingCloser {
    void operator()(ZipHandle* handle) const { CloseZipZ(handle); }
};
struct ReadingCloser {
    void operator()(ZipHandle* handle) const { CloseZipU(handle); }
};

} // namespace

std::optional<std::string> PackAttachment(std::string_view text)
{
    if (text.size() >= 0xffffffffu)
        return std::nullopt;
    // The archive grows as needed; the first block fits a text that does not deflate.
    const size_t first = std::min<size_t>(text.size() + 4096, 0xffffffffu);
    std::unique_ptr<ZipHandle, WritingCloser> zip(CreateZipMemory(nullptr, static_cast<unsigned>(first), nullptr));
    if (!zip)
        return std::nullopt;
    if (ZipAddMemory(zip.get(), kEntryName, text.data(), static_cast<unsigned>(text.size())) != zipresult::Ok)
        return std::nullopt;
    void* address = nullptr;
    unsigned long length = 0;
    if (ZipGetMemory(zip.get(), &address, &length) != zipresult::Ok || !address)
        return std::nullopt;
    return std::string(static_cast<const char*>(address), length);
}

std::optional<std::string> UnpackAttachment(std::string_view archive)
{
    if (archive.empty() || archive.size() >= 0xffffffffu)
        return std::nullopt;
    std::unique_ptr<ZipHandle, ReadingCloser> zip(
        OpenZipMemory(archive.data(), static_cast<unsigned>(archive.size()), nullptr));
    if (!zip)
        return std::nullopt;
    int index = -1;
    ZipEntry entry;
    if (FindZipItem(zip.get(), kEntryName, true, &index, &entry) != zipresult::Ok || entry.unc_size < 0)
        return std::nullopt;
    // Room grows with the data that actually arrives, never ahead of it by more than
    // one piece, whatever size the entry declares.
    const size_t declared = static_cast<size_t>(entry.unc_size);
    std::string text;
    while (text.size() < declared) {
        const size_t piece = std::min(declared - text.size(), kPieceBytes);
        const size_t at = text.size();
        text.resize(at + piece);
        const ZipResult result = UnzipItemToMemory(zip.get(), index, text.data() + at, static_cast<unsigned>(piece));
        if (result == zipresult::Ok)
            return text.size() == declared ? std::optional<std::string>(std::move(text)) : std::nullopt;
        if (result != zipresult::More)
            return std::nullopt;
    }
    return text;
}
