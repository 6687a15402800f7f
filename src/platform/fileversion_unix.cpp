#include "platform/fileversion.h"

namespace platform {

// Executables here carry no version block; the caller falls back to the version it was built as.
std::optional<FileVersion> FileVersion::ofRunningProgram()
{
    return std::nullopt;
}

} // namespace platform
