#include "platform/filereplace.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The new file is created by whoever writes it, with the default mode. It takes the old one's
// owner and group before its mode, since a change of owner clears the set-id bits. A user who
// may not give the file back to its owner (another user's file, a group he is not in) leaves
// it alone rather than taking it over.
bool takeOver(int handle, const struct stat &old)
{
    struct stat fresh {};
    if (::fstat(handle, &fresh) != 0)
        return false;
    if ((fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid) &&
        ::fchown(handle, old.st_uid, old.st_gid) != 0)
        return false;
    return ::fchmod(handle, old.st_mode & 07777) == 0;
}

// Root passes every access() check, so the mode bits are what tell us the user locked a file.
bool hasAnyWriteBit(const QFileInfo &info)
{
    return (info.permissions() &
            (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)) != 0;
}

} // namespace

bool mayReplace(const QFileInfo &info)
{
    return info.isWritable() && hasAnyWriteBit(info);
}

bool replaceWhole(const QString &target, const QByteArray &content)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    struct stat old {};
    if (::stat(QFile::encodeName(target).constData(), &old) == 0 && !takeOver(file.handle(), old)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace platform
