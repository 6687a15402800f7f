#include "platform/filereplace.h"

#include <QDir>
#include <QRandomGenerator>

#include <string>

#include <windows.h>

namespace platform {

namespace {

constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// An absolute path in the form that is not held to MAX_PATH (259 characters): in a folder a
// few characters short of it, the file's new copy beside it would pass it, and programs not
// marked for long paths could then not write it.
std::wstring nativePath(const QString &path)
{
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
    if (native.startsWith(QLatin1String("\\\\")))
        return (QLatin1String("\\\\?\\UNC\\") + native.mid(2)).toStdWString();
    return (QLatin1String("\\\\?\\") + native).toStdWString();
}

// Writes CONTENT into a new file beside TARGET and flushes it to the disk; returns its path, or
// an empty one when that failed (nothing is left behind then). Written through the system's own
// handle, which is closed before the file is put in place: a file still open cannot be moved.
std::wstring writeBeside(const QString &target, const QByteArray &content)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring path =
            nativePath(target + u'.' + QString::number(QRandomGenerator::global()->generate(), 36));
        const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return {};
        }
        DWORD written = 0;
        const bool done =
            WriteFile(handle, content.constData(), DWORD(content.size()), &written, nullptr) &&
            written == DWORD(content.size()) && FlushFileBuffers(handle);
        CloseHandle(handle);
        if (done)
            return path;
        DeleteFileW(path.c_str());
        return {};
    }
    return {};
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
    const std::wstring replacement = writeBeside(target, content);
    if (replacement.empty())
        return false;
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
    if (!done)
        DeleteFileW(replacement.c_str());
    return done;
}

} // namespace platform
