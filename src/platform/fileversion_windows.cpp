/*
 * Finds the running executable's path, loads that file's version resource and copies the two file
 * version numbers from its fixed part; a failed step gives an empty result.
 */
#include "platform/fileversion.h"

#include <windows.h>

#include <vector>

namespace platform {

std::optional<FileVersion> FileVersion::ofRunningProgram()
{
    // Long paths have no fixed limit; grow until the whole path fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return std::nullopt;
        // A path that was cut off returns the buffer's full size, so 260 from the first 260
        // characters means another round with 520.
        if (length < path.size())
            break;
        path.resize(path.size() * 2);
    }

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(path.data(), 0, size, block.data()))
        return std::nullopt;

    // Will point into block rather than to a copy, so block must live until the numbers are read.
    void *fixed = nullptr;
    UINT fixedSize = 0;
    if (!VerQueryValueW(block.data(), L"\\", &fixed, &fixedSize) ||
        fixedSize < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto *info = static_cast<const VS_FIXEDFILEINFO *>(fixed);
    if (info->dwSignature != VS_FFI_SIGNATURE)
        return std::nullopt;
    return FileVersion{info->dwFileVersionMS, info->dwFileVersionLS};
}

} // namespace platform
