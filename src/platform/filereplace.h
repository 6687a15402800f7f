#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

// How the settings file meets the operating system: who may replace a file, and replacing it
// in one step. One source file per system holds the answers.
namespace platform {

// Whether this user may replace the file INFO names, or add a file to the folder it names.
bool mayReplace(const QFileInfo &info);

// Puts CONTENT in place of the file at TARGET (creating it when there is none) in one step, on
// the disk before it returns, so that a crash leaves either the old or the new file whole. A
// replaced file keeps its attributes, access rights and owner; where they cannot be kept, it
// stays as it was and the result is false.
bool replaceWhole(const QString &target, const QByteArray &content);

} // namespace platform
