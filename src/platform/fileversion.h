#pragma once

#include <QtGlobal>

#include <optional>

namespace platform {

// The file version in the version block of a Windows executable: two 32-bit numbers, most
// significant first, each holding two 16-bit parts.
struct FileVersion {
    quint32 mostSignificant = 0;
    quint32 leastSignificant = 0;

    // Read from the running program's own file; empty when it carries no version block, as
    // programs outside Windows never do.
    static std::optional<FileVersion> ofRunningProgram();
};

} // namespace platform
