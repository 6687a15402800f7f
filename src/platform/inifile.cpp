#include "platform/inifile.h"

#include "platform/asciitext.h"
#include "platform/filereplace.h"
#include "platform/processstate.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// QByteArray's own case-insensitive compare folds Latin-1 too, which would match
// unrelated bytes inside UTF-8 sequences; names only ignore the case of A-Z.
bool sameName(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a.at(i)) != asciiLower(b.at(i)))
            return false;
    }
    return true;
}

QList<QByteArray> splitLines(const QByteArray &content)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = content.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = content.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(content.mid(start, i - start));
        if (c == '\r' && i + 1 < size && content.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(content.mid(start));
    return lines;
}

bool hasLineBreak(const QByteArray &text)
{
    return text.contains('\r') || text.contains('\n');
}

// Windows editors may start the file with a byte-order mark; it must not hide the first
// section, and it stays where it was.
const QByteArray Utf8Mark("\xEF\xBB\xBF");
const QByteArray Utf16LittleEndianMark("\xFF\xFE");
const QByteArray Utf16BigEndianMark("\xFE\xFF");

std::function<void(const QString &)> &beforeSaveHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

const ProcessState::Registration noHook{[] {
    beforeSaveHook() = nullptr;
}};

} // namespace

void IniFile::setBeforeSaveHook(std::function<void(const QString &)> hook)
{
    beforeSaveHook() = std::move(hook);
}

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    m_existed = true;
    QFile file(path);
    const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        m_unreadable = m_readFailed = true;
        return;
    }
    parse(content);
    m_lastSeen = content;
}

bool IniFile::existed() const
{
    return m_existed;
}

bool IniFile::readable() const
{
    return !m_readFailed;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    const Entry *entry = findEntry(withoutBlanks(section.toUtf8()), withoutBlanks(key.toUtf8()));
    if (!entry)
        return defaultValue;
    QByteArray value = entry->value;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value);
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QByteArray sectionName = withoutBlanks(section.toUtf8());
    const QByteArray keyName = withoutBlanks(key.toUtf8());
    const QByteArray rawValue = value.toUtf8();
    // Anything that would read back as a different line structure is refused rather than
    // letting a value smuggle in extra keys or sections.
    if (hasLineBreak(sectionName) || hasLineBreak(keyName) || hasLineBreak(rawValue) ||
        keyName.contains('=') || keyName.startsWith(';'))
        return false;

    const Write write{sectionName, keyName, rawValue};
    apply(write);
    // Only the last value of a key matters when the writes are applied again.
    bool recorded = false;
    for (Write &earlier : m_writes) {
        if (sameName(earlier.section, sectionName) && sameName(earlier.key, keyName)) {
            earlier.value = rawValue;
            recorded = true;
            break;
        }
    }
    if (!recorded)
        m_writes.append(write);

    if (const std::function<void(const QString &)> &hook = beforeSaveHook())
        hook(key);
    return save();
}

void IniFile::apply(const Write &write)
{
    Section *target = nullptr;
    for (Section &candidate : m_sections) {
        if (sameName(candidate.name, write.section)) {
            target = &candidate;
            break;
        }
    }
    if (!target) {
        m_sections.append(Section{write.section, {}});
        target = &m_sections.back();
    }

    for (Entry &candidate : target->entries) {
        if (!candidate.isComment && sameName(candidate.text, write.key)) {
            candidate.value = write.value;
            return;
        }
    }
    target->entries.append(Entry{false, write.key, write.value});
}

void IniFile::rebase(const QByteArray &content)
{
    m_topComments.clear();
    m_sections.clear();
    parse(content);
    for (const Write &write : m_writes)
        apply(write);
    m_unreadable = false;
}

QByteArray IniFile::decode(const QByteArray &content)
{
    const auto fromUtf16 = [&](QStringDecoder::Encoding byteOrder) {
        QStringDecoder decoder(byteOrder);
        const QString text = decoder(QByteArrayView(content).sliced(Utf16LittleEndianMark.size()));
        return text.toUtf8();
    };
    if (content.startsWith(Utf8Mark)) {
        m_encoding = Encoding::Utf8WithMark;
        return content.mid(Utf8Mark.size());
    }
    if (content.startsWith(Utf16LittleEndianMark)) {
        m_encoding = Encoding::Utf16LittleEndian;
        return fromUtf16(QStringDecoder::Utf16LE);
    }
    if (content.startsWith(Utf16BigEndianMark)) {
        m_encoding = Encoding::Utf16BigEndian;
        return fromUtf16(QStringDecoder::Utf16BE);
    }
    m_encoding = Encoding::Plain;
    return content;
}

QByteArray IniFile::encode(const QByteArray &text) const
{
    const auto toUtf16 = [&](QStringEncoder::Encoding byteOrder) {
        QStringEncoder encoder(byteOrder);
        return QByteArray(encoder(QString::fromUtf8(text)));
    };
    switch (m_encoding) {
    case Encoding::Plain:
        break;
    case Encoding::Utf8WithMark:
        return Utf8Mark + text;
    case Encoding::Utf16LittleEndian:
        return Utf16LittleEndianMark + toUtf16(QStringEncoder::Utf16LE);
    case Encoding::Utf16BigEndian:
        return Utf16BigEndianMark + toUtf16(QStringEncoder::Utf16BE);
    }
    return text;
}

void IniFile::parse(const QByteArray &content)
{
    Section *current = nullptr;
    for (const QByteArray &line : splitLines(decode(content))) {
        const QByteArray trimmed = withoutBlanks(line);
        if (trimmed.startsWith(';')) {
            if (current)
                current->entries.append(Entry{true, line, {}});
            else
                m_topComments.append(line);
        } else if (trimmed.size() >= 2 && trimmed.startsWith('[') && trimmed.endsWith(']')) {
            m_sections.append(Section{withoutBlanks(trimmed.mid(1, trimmed.size() - 2)), {}});
            current = &m_sections.back();
        } else if (current) {
            const qsizetype equals = line.indexOf('=');
            if (equals >= 0)
                current->entries.append(Entry{false, withoutBlanks(line.left(equals)),
                                              withoutBlanks(line.mid(equals + 1))});
        }
    }
}

const IniFile::Entry *IniFile::findEntry(const QByteArray &section, const QByteArray &key) const
{
    for (const Section &candidate : m_sections) {
        if (!sameName(candidate.name, section))
            continue;
        // Only the first section of that name counts; later duplicates are carried along.
        for (const Entry &entry : candidate.entries) {
            if (!entry.isComment && sameName(entry.text, key))
                return &entry;
        }
        return nullptr;
    }
    return nullptr;
}

QByteArray IniFile::render() const
{
    static const QByteArray newline("\r\n");
    QByteArray out;
    for (const QByteArray &comment : m_topComments)
        out += comment + newline;
    bool first = true;
    for (const Section &section : m_sections) {
        if (!first)
            out += newline;
        first = false;
        out += '[' + section.name + ']' + newline;
        for (const Entry &entry : section.entries) {
            if (entry.isComment)
                out += entry.text + newline;
            else
                out += entry.text + '=' + entry.value + newline;
        }
    }
    return encode(out);
}

bool IniFile::save()
{
    const QFileInfo info(m_path);
    QString target = info.absoluteFilePath();
    std::optional<QByteArray> onDisk;
    if (info.exists()) {
        if (!info.isFile() || !mayReplace(info))
            return false;
        target = info.canonicalFilePath();

        // Another program may have replaced the file since we last saw it. Its content wins;
        // our own writes go on top. A file we cannot read would lose everything in it.
        QFile current(target);
        if (!current.open(QIODevice::ReadOnly))
            return false;
        onDisk = current.readAll();
        if (current.error() != QFileDevice::NoError)
            return false;
        if (m_unreadable || m_lastSeen != onDisk)
            rebase(*onDisk);
    }
    // A file that vanished since is written again from what we last saw plus our writes: one
    // holding our writes alone would lack the language, and the next start shows no captions.
    const QFileInfo folder(QFileInfo(target).absolutePath());
    if (!folder.isDir() || !mayReplace(folder))
        return false;

    const QByteArray content = render();
    // Most starts write back what the file already holds; replacing and syncing it anyway
    // would cost a disk flush per write.
    if (content != onDisk && !replaceWhole(target, content))
        return false;
    m_lastSeen = content;
    return true;
}

} // namespace platform
