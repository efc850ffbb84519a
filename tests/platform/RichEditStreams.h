#pragma once
// Streaming a rich edit's content in and out of strings through EM_STREAMIN and EM_STREAMOUT, for
// the rich edit's tests.
#include "platform/controls/RichEdit.h"
#include "platform/window/WinUser.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace editstreams {

// A stream over a string, handing out at most `chunk` bytes per call; it fails after `failAfter`
// calls when that is not negative.
struct StringStream {
    std::string data;
    size_t at = 0;
    LONG chunk = 7;
    int calls = 0;
    int failAfter = -1;
};

inline DWORD ReadCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    auto* s = reinterpret_cast<StringStream*>(cookie);
    if (s->failAfter >= 0 && s->calls >= s->failAfter) {
        *done = 0;
        return 5;
    }
    ++s->calls;
    const size_t n = std::min<size_t>({static_cast<size_t>(size), static_cast<size_t>(s->chunk), s->data.size() - s->at});
    std::memcpy(buffer, s->data.data() + s->at, n);
    s->at += n;
    *done = static_cast<LONG>(n);
    return 0;
}

inline DWORD WriteCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    auto* s = reinterpret_cast<StringStream*>(cookie);
    if (s->failAfter >= 0 && s->calls >= s->failAfter) {
        *done = 0;
        return 7;
    }
    ++s->calls;
    s->data.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    *done = size;
    return 0;
}

inline long StreamIn(HWND edit, const std::string& bytes, UINT format, int failAfter = -1, DWORD* error = nullptr)
{
    StringStream source;
    source.data = bytes;
    source.failAfter = failAfter;
    EDITSTREAM stream;
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = &ReadCallback;
    const long n = static_cast<long>(SendMessage(edit, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream)));
    if (error)
        *error = stream.dwError;
    return n;
}

inline std::string StreamOut(HWND edit, UINT format, int failAfter = -1, DWORD* error = nullptr)
{
    StringStream sink;
    sink.failAfter = failAfter;
    EDITSTREAM stream;
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&sink);
    stream.pfnCallback = &WriteCallback;
    SendMessage(edit, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&stream));
    if (error)
        *error = stream.dwError;
    return sink.data;
}

} // namespace editstreams
