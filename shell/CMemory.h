#pragma once
// A growable byte buffer that a writer fills with one NUL-terminated text (a table's
// SpreadsheetML when it is saved). It starts as 8192 zero bytes, so an empty buffer reads as
// an empty text; Append grows it as needed and keeps the text terminated.
#include <cstddef>

class CMemory {
public:
    static constexpr int kInitialCapacity = 8192;

    CMemory();
    virtual ~CMemory();
    CMemory(const CMemory&) = delete;
    CMemory& operator=(const CMemory&) = delete;

    // Appends `length` bytes and a terminating NUL, growing the block (doubling) when needed.
    // False, with the buffer unchanged, when the text would outgrow a signed 32-bit length.
    bool Append(const char* bytes, int length);
    bool Append(const char* text);

    const char* Text() const { return m_data; }
    char* Data() { return m_data; }
    int Length() const { return m_length; }
    int Position() const { return m_position; }
    int Capacity() const { return m_capacity; }

private:
    bool Reserve(long long needed);

    char* m_data = nullptr;
    int m_length = 0;
    int m_position = -1;
    int m_capacity = kInitialCapacity;
};
