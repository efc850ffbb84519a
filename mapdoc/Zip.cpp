/*
 * Gives the archive functions their handle form. Each open or create call wraps a fresh ZipReader
 * or ZipWriter in a ZipHandle whose kind marks its side. Each later call unwraps the handle
 * through readerOf or writerOf before forwarding to that object. The open and create calls and the
 * handle operations other than IsZipHandleZ store their outcome, through resultU or resultZ, as
 * the calling thread's last result for that side. Only a successful open or create hands out a
 * handle, and only the close of the matching side deletes it.
 */
#include "mapdoc/Zip.h"

#include "mapdoc/ZipReader.h"
#include "mapdoc/ZipWriter.h"

#include <atomic>
#include <memory>

// A handle is {kind, the reader or the writer}; every operation checks the kind first.
struct ZipHandle {
    enum Kind { Reading = 1, Writing = 2 };
    // Set once, when the handle is built, and not changed afterwards; the matching pointer below
    // is the only one of the two that is filled.
    Kind kind = Reading;
    std::unique_ptr<ZipReader> reader;
    std::unique_ptr<ZipWriter> writer;
};

namespace {

// 256 << 20 is 268,435,456 bytes, or 256 MB.
constexpr std::uint32_t kDefaultMaxEntrySize = 256u << 20;

// Each thread keeps its own pair, so a failure on one thread is not overwritten by another
// thread's call.
thread_local ZipResult lastResultU = zipresult::Ok;
thread_local ZipResult lastResultZ = zipresult::Ok;
// Shared by all threads, unlike the results; atomic so that a change made on one thread is read
// whole on another.
std::atomic<std::uint32_t> maxEntrySize{kDefaultMaxEntrySize};

// Records the result and passes it through, so a caller can return it and keep it in one step.
ZipResult resultU(ZipResult result)
{
    lastResultU = result;
    return result;
}

ZipResult resultZ(ZipResult result)
{
    lastResultZ = result;
    return result;
}

// The reader of a reading handle, or the result that refuses the handle.
ZipResult readerOf(ZipHandle* handle, ZipReader*& reader)
{
    // Cleared first so that on any refusal the caller holds null rather than a pointer from an
    // earlier call.
    reader = nullptr;
    if (!handle)
        return zipresult::Args;
    if (handle->kind != ZipHandle::Reading)
        return zipresult::WrongKind;
    reader = handle->reader.get();
    return reader ? zipresult::Ok : zipresult::NotSetUp;
}

ZipResult writerOf(ZipHandle* handle, ZipWriter*& writer)
{
    writer = nullptr;
    if (!handle)
        return zipresult::Args;
    if (handle->kind != ZipHandle::Writing)
        return zipresult::WrongKind;
    writer = handle->writer.get();
    return writer ? zipresult::Ok : zipresult::NotSetUp;
}

// Builds the handle and runs the open step on its reader. On failure the unique_ptr destroys both,
// and the reader's destructor closes whatever it had opened; the caller gets null, and
// GetLastZipResultU holds the reason.
template <typename Open>
ZipHandle* openReading(Open open)
{
    auto handle = std::make_unique<ZipHandle>();
    handle->kind = ZipHandle::Reading;
    handle->reader = std::make_unique<ZipReader>();
    const ZipResult result = resultU(open(*handle->reader));
    // release() passes ownership to the caller, and a later CloseZipU takes it back and deletes
    // the handle.
    return result == zipresult::Ok ? handle.release() : nullptr;
}

template <typename Create>
ZipHandle* createWriting(Create create)
{
    auto handle = std::make_unique<ZipHandle>();
    handle->kind = ZipHandle::Writing;
    handle->writer = std::make_unique<ZipWriter>();
    const ZipResult result = resultZ(create(*handle->writer));
    return result == zipresult::Ok ? handle.release() : nullptr;
}

} // namespace

ZipHandle* OpenZipFile(const char* fileName, const char* password)
{
    return openReading([&](ZipReader& r) { return r.OpenFile(fileName, password); });
}

ZipHandle* OpenZipMemory(const void* address, unsigned length, const char* password)
{
    return openReading([&](ZipReader& r) { return r.OpenMemory(address, length, password); });
}

ZipResult GetZipItem(ZipHandle* handle, int index, ZipEntry* entry)
{
    ZipReader* reader = nullptr;
    const ZipResult checked = readerOf(handle, reader);
    if (checked != zipresult::Ok)
        return resultU(checked);
    if (!entry)
        return resultU(zipresult::Args);
    return resultU(reader->Get(index, *entry));
}

ZipResult FindZipItem(ZipHandle* handle, const char* name, bool ignoreCase, int* index, ZipEntry* entry)
{
    ZipReader* reader = nullptr;
    const ZipResult checked = readerOf(handle, reader);
    if (checked != zipresult::Ok)
        return resultU(checked);
    // Both outputs are written even when the search fails, so a miss leaves -1 in index and a
    // cleared record in entry.
    int found = -1;
    ZipEntry record;
    const ZipResult result = reader->Find(name, ignoreCase, found, record);
    if (index)
        *index = found;
    if (entry)
        *entry = record;
    return resultU(result);
}

ZipResult UnzipItemToMemory(ZipHandle* handle, int index, void* buffer, unsigned size)
{
    ZipReader* reader = nullptr;
    const ZipResult checked = readerOf(handle, reader);
    if (checked != zipresult::Ok)
        return resultU(checked);
    return resultU(reader->UnzipToMemory(index, buffer, size));
}

// A null handle or a writing handle is refused with Args or WrongKind and is left undeleted.
ZipResult CloseZipU(ZipHandle* handle)
{
    ZipReader* reader = nullptr;
    const ZipResult checked = readerOf(handle, reader);
    if (checked != zipresult::Ok)
        return resultU(checked);
    const ZipResult result = reader->Close();
    // Deleted whatever Close returned, so the handle must not be used again even after a failed
    // close.
    delete handle;
    return resultU(result);
}

ZipHandle* CreateZipFile(const char* fileName, const char* password)
{
    return createWriting([&](ZipWriter& w) { return w.CreateFile(fileName, password); });
}

ZipHandle* CreateZipMemory(void* address, unsigned size, const char* password)
{
    return createWriting([&](ZipWriter& w) { return w.CreateMemory(address, size, password); });
}

ZipResult ZipAddMemory(ZipHandle* handle, const char* name, const void* address, unsigned length)
{
    ZipWriter* writer = nullptr;
    const ZipResult checked = writerOf(handle, writer);
    if (checked != zipresult::Ok)
        return resultZ(checked);
    return resultZ(writer->AddMemory(name, address, length));
}

ZipResult ZipGetMemory(ZipHandle* handle, void** address, unsigned long* length)
{
    ZipWriter* writer = nullptr;
    const ZipResult checked = writerOf(handle, writer);
    if (checked != zipresult::Ok)
        return resultZ(checked);
    return resultZ(writer->GetMemory(address, length));
}

// Checks only the kind, not whether a writer is set up.
bool IsZipHandleZ(ZipHandle* handle)
{
    return handle && handle->kind == ZipHandle::Writing;
}

ZipResult CloseZipZ(ZipHandle* handle)
{
    ZipWriter* writer = nullptr;
    const ZipResult checked = writerOf(handle, writer);
    if (checked != zipresult::Ok)
        return resultZ(checked);
    const ZipResult result = writer->Close();
    // As with CloseZipU, the handle is gone after this whether or not the writer closed cleanly.
    delete handle;
    return resultZ(result);
}

ZipResult GetLastZipResultU()
{
    return lastResultU;
}

ZipResult GetLastZipResultZ()
{
    return lastResultZ;
}

// Read by the reader each time it checks an entry's record, so a change applies to entries looked
// at afterwards, on every thread.
void SetZipMaxEntrySize(std::uint32_t bytes)
{
    maxEntrySize = bytes;
}

std::uint32_t GetZipMaxEntrySize()
{
    return maxEntrySize;
}
