#pragma once
// What the program asks about the system: its version (a fixed 6.1, so code that picks a look
// by version behaves the same everywhere), the computer's name, the text of an error code,
// and the COM start-up calls, which have nothing to start here.
#include "platform/base/WinTypes.h"

#include <cstdarg>

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using OSVERSIONINFOA = OSVERSIONINFO;
using LPOSVERSIONINFO = OSVERSIONINFO*;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// Needs dwOSVersionInfoSize set to the record's size (ERROR_INSUFFICIENT_BUFFER otherwise).
BOOL GetVersionEx(OSVERSIONINFO* info);

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
// The host name; `size` holds the buffer size on entry and the length (or the size needed,
// with ERROR_BUFFER_OVERFLOW) on return.
BOOL GetComputerName(LPSTR buffer, DWORD* size);
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;

using HLOCAL = void*;
HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
HLOCAL LocalFree(HLOCAL block);  // null on success
constexpr UINT LMEM_FIXED = 0x0;
constexpr UINT LMEM_ZEROINIT = 0x40;

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr DWORD MAKELANGID(WORD primary, WORD sub) { return static_cast<DWORD>((sub << 10) | primary); }

// FORMAT_MESSAGE_FROM_SYSTEM: the system's text (code-page text ending in "\r\n") for the
// error codes the layer reports; 0 with ERROR_MR_MID_NOT_FOUND for any other code. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is really an LPSTR* that receives a block to
// free with LocalFree. Inserts are not expanded. Returns the length without the zero.
DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                    va_list* arguments);

// The processors this process may run on (its affinity mask, as `taskset` or a container sets
// it), at least 1: what work split across threads should count on, rather than the machine's
// processor count.
int UsableProcessorCount();

using HRESULT = LONG;
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
