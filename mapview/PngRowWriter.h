#pragma once
// Writes a large RGB picture as PNG while it is being drawn: rows arrive top to bottom in bands,
// each band is compressed on its own thread into a piece of one deflate stream (pieces end on a
// byte boundary, so they join), and the pieces go to the file in order. Memory stays at a few
// bands whatever the picture's height, and compression keeps pace with drawing.
//
// The file is written beside the target under a unique name and renamed over it by Close, so a
// failed or abandoned picture never replaces an older file.
#include "platform/base/CString.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <future>
#include <string>
#include <vector>

class PngRowWriter {
public:
    PngRowWriter() = default;
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // Starts a width x height picture for `path` (code page 936). False when the file beside it
    // cannot be made.
    bool Open(const CString& path, int width, int height);
    // The next `rows` rows: 0x00RRGGBB pixels, top row first, `width` pixels a row. False once
    // anything failed, or when more rows arrive than the picture has.
    bool Write(const std::uint32_t* pixels, int rows);
    // After the last row: finishes the file and renames it over the target. False (and nothing
    // left behind) when a row is missing or a write failed.
    bool Close();

    // What compressing a piece gives.
    struct Piece {
        std::string bytes;
        std::uint32_t adler = 1;
        std::size_t length = 0;  // uncompressed bytes
        bool ok = false;
    };

private:
    bool Flush(bool last);
    bool TakeOldest();
    bool WriteChunk(const char type[4], const std::string& data);
    void Abandon();

    std::FILE* m_file = nullptr;
    std::string m_target;
    std::string m_temp;
    int m_width = 0;
    int m_height = 0;
    int m_rowsIn = 0;
    bool m_failed = false;
    bool m_headerWritten = false;
    std::uint32_t m_adler = 1;
    // Rows waiting to become the next piece.
    std::vector<std::uint32_t> m_pending;
    std::deque<std::future<Piece>> m_running;
};
