/*
 * Answers system queries with fixed or host-derived values: a constant version record, the host
 * name in the program's code page, heap wrappers, and error texts. Error texts are looked up in a
 * short table, converted, and either copied or handed out in a LocalAlloc block. The COM and OLE
 * start calls do nothing and return 0. UsableProcessorCount reads the process's affinity mask.
 */
#include "platform/base/SystemInfo.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileFind.h"
#include "platform/base/LastError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sched.h>
#include <unistd.h>

namespace {

// The system's texts of the codes the layer sets, in the program's Chinese.
const char* SystemText(DWORD code)
{
    // Only the codes listed here have a text; any other yields null, which FormatMessage turns
    // into ERROR_MR_MID_NOT_FOUND.
    switch (code) {
    case ERROR_SUCCESS: return "操作成功完成。";
    case ERROR_FILE_NOT_FOUND: return "系统找不到指定的文件。";
    case ERROR_PATH_NOT_FOUND: return "系统找不到指定的路径。";
    case ERROR_ACCESS_DENIED: return "拒绝访问。";
    case ERROR_INVALID_HANDLE: return "句柄无效。";
    case ERROR_NOT_ENOUGH_MEMORY: return "存储空间不足，无法处理此命令。";
    case ERROR_NO_MORE_FILES: return "没有更多文件。";
    case ERROR_INVALID_PARAMETER: return "参数错误。";
    case ERROR_BUFFER_OVERFLOW: return "文件名太长。";
    case ERROR_INSUFFICIENT_BUFFER: return "传递给系统调用的数据区域太小。";
    case ERROR_ALREADY_EXISTS: return "当文件已存在时，无法创建该文件。";
    case ERROR_BAD_EXE_FORMAT: return "不是有效的应用程序。";
    case ERROR_MORE_DATA: return "有更多数据可用。";
    case ERROR_NOT_OWNER: return "试图释放并非调用方所拥有的多用户终端运行程序。";
    default: return nullptr;
    }
}

} // namespace

BOOL GetVersionEx(OSVERSIONINFO* info)
{
    // Callers must set dwOSVersionInfoSize first; a null record is refused with the same error.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFO)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}

BOOL GetComputerName(LPSTR buffer, DWORD* size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[256] = "";
    // One byte of the zeroed array is held back, so the name stays terminated even if gethostname
    // fills the rest; a failed call or an empty name becomes localhost.
    if (::gethostname(host, sizeof host - 1) != 0 || !*host)
        std::strcpy(host, "localhost");
    const std::string name = codepage::Utf8ToGbk(host);
    // The buffer needs room for the name plus its zero. With a 4-byte name, size 4 fails and sets
    // size to 5; size 5 succeeds and sets size to 4.
    if (!buffer || *size <= name.size()) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

HLOCAL LocalAlloc(UINT flags, std::size_t bytes)
{
    // A request for zero bytes still allocates one byte, so a zero size is not left to malloc's
    // own handling of 0.
    return (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
}

HLOCAL LocalFree(HLOCAL block)
{
    std::free(block);
    return nullptr;
}

DWORD FormatMessage(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*)
{
    const char* utf8 = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? SystemText(messageId) : nullptr;
    if (!utf8) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // The table text is UTF-8; Gbk converts it to the code-page text callers expect, and the line
    // ending is appended.
    const std::string text = std::string(Gbk(utf8).GetString()) + "\r\n";
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        if (!buffer) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // In allocate mode `size` is a minimum, not a limit: the block holds at least the text
        // plus its zero, so size 0 still gets the whole text.
        auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, std::max<std::size_t>(size, text.size() + 1)));
        std::memcpy(block, text.c_str(), text.size() + 1);
        *reinterpret_cast<char**>(buffer) = block;
        return static_cast<DWORD>(text.size());
    }
    // Without allocation, the caller's buffer must hold the text and its zero; a short buffer gets
    // nothing written.
    if (!buffer || size <= text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

HRESULT OleInitialize(LPVOID) { return 0; }
void OleUninitialize() {}
HRESULT CoInitialize(LPVOID) { return 0; }
void CoUninitialize() {}

int UsableProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // CPU_COUNT counts only the processors the affinity mask allows this process, which can be
    // fewer than the machine has.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0)
            return count;
    }
    // A mask larger than cpu_set_t (machines of over 1024 processors) or a refusal: the count
    // of processors online.
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}
