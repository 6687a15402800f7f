#include "platform/filereplace.h"

#include <QDir>
#include <QTemporaryFile>

#include <string>

#include <io.h>
#include <windows.h>

namespace platform {

namespace {

constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

// Qt looks at the read-only attribute only; the file's access rights decide as well. Replacing
// the file means writing a new one into its folder and putting it in the old one's place, so
// the user must be allowed to add files to the folder, and to change and delete the file.
// Asking the system for exactly that access answers for attribute, rights and inherited rights
// at once.
bool mayReplace(const QFileInfo &info)
{
    const bool folder = info.isDir();
    const DWORD access = folder ? FILE_ADD_FILE : FILE_WRITE_DATA | DELETE;
    const HANDLE handle =
        CreateFileW(nativePath(info.absoluteFilePath()).c_str(), access,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

// ReplaceFileW gives the new file the old one's attributes (Hidden among them), access rights,
// creation time and short name, or fails and leaves the old file as it was; a rename would
// keep none of these. Under Wine it wants full paths, which both names are here.
bool replaceWhole(const QString &target, const QByteArray &content)
{
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(content) != content.size() || !file.flush())
        return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (!FlushFileBuffers(handle))
        return false;
    file.close();

    const std::wstring replacement = nativePath(file.fileName());
    const std::wstring replaced = nativePath(target);
    const DWORD attributes = GetFileAttributesW(replaced.c_str());
    bool done = false;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        done = MoveFileExW(replacement.c_str(), replaced.c_str(), MOVEFILE_WRITE_THROUGH);
    } else {
        // The new file carries the attributes itself as well: Wine's ReplaceFileW (8.0) leaves
        // them behind. Read-only files never get here.
        const DWORD kept = attributes & KeptAttributes;
        done = (kept == 0 || SetFileAttributesW(replacement.c_str(), kept)) &&
               ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr);
    }
    if (done)
        file.setAutoRemove(false);
    return done;
}

} // namespace platform
