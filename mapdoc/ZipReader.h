/*
 * Declares a reader over one archive, opened from a file or from a memory block through minizip,
 * whose entries are addressed by index for lookup and for extraction into a caller's buffer.
 * Copying is deleted, so each reader holds its own unzFile handle.
 */
#pragma once
// Reads the entries of one archive through minizip.
#include "mapdoc/Zip.h"
#include "mapdoc/ZipInput.h"

#include <cstdint>
#include <string>
#include <unzip.h>

class ZipReader {
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    ZipResult OpenFile(const char* fileName, const char* password);
    ZipResult OpenMemory(const void* address, unsigned length, const char* password);

    ZipResult Get(int index, ZipEntry& entry);
    ZipResult Find(const char* name, bool ignoreCase, int& index, ZipEntry& entry);
    ZipResult UnzipToMemory(int index, void* buffer, unsigned size);
    ZipResult Close();

private:
    ZipResult openDirectory(const char* password);
    ZipResult moveTo(int index);
    ZipResult fillEntry(int index, ZipEntry& entry);
    ZipResult openEntry(int index);
    void closeEntry();

    ZipInput m_input;
    unzFile m_zip = nullptr;
    std::string m_password;
    bool m_hasPassword = false;
    int m_entryCount = 0;
    int m_position = -1;      // the entry minizip points at
    int m_current = -1;       // the entry being extracted
    bool m_currentEncrypted = false;
};
