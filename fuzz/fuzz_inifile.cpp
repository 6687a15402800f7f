// Any bytes as the settings file, put through what start-up does with it: read the window values,
// write the six Init keys. Nothing may crash, nothing but those six values may change, every
// comment line keeps its place, and a second start-up on the result changes no byte.
//
// "Nothing changes" is judged on the file as the format reads it, since a rewrite keeps only what
// the format holds: lines end in CR LF, blanks around names, values and section names go, blank
// lines go, and so do lines before the first section that are not comments and lines in a section
// that are neither comment, header nor name=value. Comment lines, by contrast, must come back
// byte for byte. Only the first section of a name and the first key of a name in it can be read
// through IniFile and only they are written; keys in later duplicates are checked through the
// layout comparison, which covers every section, as are names that are not UTF-8 and so cannot
// be asked for through a QString.

#include "fuzzsupport.h"

#include "platform/inifile.h"
#include "platform/numberconversion.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using platform::IniFile;

namespace {

const QString InitSection = QStringLiteral("Init");

// Start-up writes the screen size it finds and carries the window values forward.
const std::array<const char *, 6> StartUpKeys = {
    "ScreenHeight", "ScreenWidth", "FensterHoehe", "FensterBreit", "FensterOben", "FensterLinks",
};
constexpr qint32 ScreenHeight = 1080;
constexpr qint32 ScreenWidth = 1920;

// readString's default when a key is missing; no stored value can hold a line break.
const QString Missing = QStringLiteral("\n(missing)");

// --- A plain reading of the file format, as inifile.h and the README describe it ---

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmed(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Names match in any letter case, but only A-Z fold.
bool sameName(const QByteArray &a, const QByteArray &b)
{
    auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    };
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lower(a.at(i)) != lower(b.at(i)))
            return false;
    }
    return true;
}

// Lines end at CR LF, LF or a lone CR; a last line without an end still counts.
QList<QByteArray> lines(const QByteArray &content)
{
    QList<QByteArray> result;
    QByteArray line;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const char c = content.at(i);
        if (c == '\r' || c == '\n') {
            result.append(line);
            line.clear();
            if (c == '\r' && i + 1 < content.size() && content.at(i + 1) == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        result.append(line);
    return result;
}

bool isComment(const QByteArray &line)
{
    return trimmed(line).startsWith(';');
}

bool isSectionHeader(const QByteArray &line)
{
    const QByteArray t = trimmed(line);
    return t.size() >= 2 && t.startsWith('[') && t.endsWith(']');
}

struct Entry {
    bool comment = false;
    QByteArray text; // the raw line of a comment, the trimmed name of a key
    QByteArray value;
    friend bool operator==(const Entry &, const Entry &) = default;
};

struct Section {
    QByteArray name;
    QList<Entry> entries;
    friend bool operator==(const Section &, const Section &) = default;
};

struct Layout {
    QList<QByteArray> topComments;
    QList<Section> sections;
    friend bool operator==(const Layout &, const Layout &) = default;
};

// A leading UTF-8 byte-order mark is not part of the first line; it is kept as it is. After a
// UTF-16 mark the file is UTF-16 text, read here as the UTF-8 it stands for.
QByteArray withoutByteOrderMark(const QByteArray &content)
{
    static const QByteArray Mark("\xEF\xBB\xBF");
    static const QByteArray LittleEndian("\xFF\xFE");
    static const QByteArray BigEndian("\xFE\xFF");
    if (content.startsWith(LittleEndian) || content.startsWith(BigEndian)) {
        QStringDecoder decoder(content.startsWith(LittleEndian) ? QStringDecoder::Utf16LE
                                                                : QStringDecoder::Utf16BE);
        return QString(decoder(QByteArrayView(content).sliced(LittleEndian.size()))).toUtf8();
    }
    return content.startsWith(Mark) ? content.mid(Mark.size()) : content;
}

// Before the first section only comments survive; inside one, lines that are neither comment,
// header nor "name=value" are dropped.
Layout readLayout(const QByteArray &content)
{
    Layout layout;
    for (const QByteArray &line : lines(withoutByteOrderMark(content))) {
        if (isComment(line)) {
            if (layout.sections.isEmpty())
                layout.topComments.append(line);
            else
                layout.sections.back().entries.append(Entry{true, line, {}});
        } else if (isSectionHeader(line)) {
            const QByteArray t = trimmed(line);
            layout.sections.append(Section{trimmed(t.mid(1, t.size() - 2)), {}});
        } else if (!layout.sections.isEmpty()) {
            const qsizetype equals = line.indexOf('=');
            if (equals >= 0)
                layout.sections.back().entries.append(
                    Entry{false, trimmed(line.left(equals)), trimmed(line.mid(equals + 1))});
        }
    }
    return layout;
}

// A write updates the first such key of the first such section and appends what is missing.
void applyWrite(Layout &layout, const QByteArray &section, const QByteArray &key,
                const QByteArray &value)
{
    Section *target = nullptr;
    for (Section &candidate : layout.sections) {
        if (sameName(candidate.name, section)) {
            target = &candidate;
            break;
        }
    }
    if (!target) {
        layout.sections.append(Section{section, {}});
        target = &layout.sections.back();
    }
    for (Entry &entry : target->entries) {
        if (!entry.comment && sameName(entry.text, key)) {
            entry.value = value;
            return;
        }
    }
    target->entries.append(Entry{false, key, value});
}

QList<QByteArray> commentLines(const QByteArray &content)
{
    QList<QByteArray> result;
    for (const QByteArray &line : lines(withoutByteOrderMark(content))) {
        if (isComment(line))
            result.append(line);
    }
    return result;
}

QString describeLayout(const Layout &layout)
{
    QString out;
    for (const QByteArray &comment : layout.topComments)
        out += QStringLiteral("\n    top %1").arg(fuzz::visible(comment));
    for (const Section &section : layout.sections) {
        out += QStringLiteral("\n    [%1]").arg(fuzz::visible(section.name));
        for (const Entry &entry : section.entries) {
            out += entry.comment ? QStringLiteral("\n      ;%1").arg(fuzz::visible(entry.text))
                                 : QStringLiteral("\n      %1 = %2")
                                       .arg(fuzz::visible(entry.text), fuzz::visible(entry.value));
        }
    }
    return out;
}

// --- The run ---

bool writtenByStartUp(const QByteArray &section, const QByteArray &key)
{
    if (!sameName(section, InitSection.toUtf8()))
        return false;
    for (const char *name : StartUpKeys) {
        if (sameName(key, name))
            return true;
    }
    return false;
}

// A key reachable through readString: its names must survive the trip through QString, which
// bytes that are not UTF-8 do not. Those keys are still covered by the layout comparison.
struct Key {
    QString section;
    QString name;
};

QList<Key> readableKeys(const Layout &layout)
{
    QList<Key> keys;
    for (const Section &section : layout.sections) {
        const QString sectionName = QString::fromUtf8(section.name);
        if (sectionName.toUtf8() != section.name)
            continue;
        for (const Entry &entry : section.entries) {
            const QString name = QString::fromUtf8(entry.text);
            if (!entry.comment && name.toUtf8() == entry.text &&
                !writtenByStartUp(section.name, entry.text))
                keys.append(Key{sectionName, name});
        }
    }
    return keys;
}

using Written = std::array<QString, StartUpKeys.size()>;

// What Programm_Start does with the file: a missing or damaged window value becomes 0.
Written startUp(IniFile &ini)
{
    Written written;
    for (std::size_t i = 0; i < StartUpKeys.size(); ++i) {
        qint32 value = 0;
        const QString key = QLatin1String(StartUpKeys[i]);
        if (key == QLatin1String("ScreenHeight"))
            value = ScreenHeight;
        else if (key == QLatin1String("ScreenWidth"))
            value = ScreenWidth;
        else
            value = platform::NumberConversion::tryToInt(ini.readString(InitSection, key, {}))
                        .value_or(0);
        written[i] = QString::number(value);
    }
    for (std::size_t i = 0; i < StartUpKeys.size(); ++i) {
        const QString key = QLatin1String(StartUpKeys[i]);
        FUZZ_CHECK(ini.writeString(InitSection, key, written[i]),
                   QStringLiteral("writing %1=%2 failed").arg(key, written[i]));
    }
    for (std::size_t i = 0; i < StartUpKeys.size(); ++i) {
        const QString key = QLatin1String(StartUpKeys[i]);
        const QString back = ini.readString(InitSection, key, Missing);
        FUZZ_CHECK(back == written[i], QStringLiteral("%1 reads %2 after writing %3")
                                           .arg(key, fuzz::visible(back), written[i]));
    }
    return written;
}

const QString &settingsPath()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        if (!folder.isValid()) {
            std::fprintf(stderr, "no temporary folder: %s\n",
                         folder.errorString().toLocal8Bit().constData());
            std::abort();
        }
        return folder.filePath(QStringLiteral("bmi.ini"));
    }();
    return path;
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly), QStringLiteral("cannot read ") + path);
    return file.readAll();
}

void replaceFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   file.write(content) == content.size(),
               QStringLiteral("cannot write ") + path);
}

bool everyLineEndsWithCrLf(const QByteArray &content)
{
    for (qsizetype i = 0; i < content.size(); ++i) {
        const char c = content.at(i);
        if (c == '\n')
            return false;
        if (c == '\r') {
            if (i + 1 >= content.size() || content.at(i + 1) != '\n')
                return false;
            ++i;
        }
    }
    return content.isEmpty() || content.endsWith("\r\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray original(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString &path = settingsPath();
    replaceFile(path, original);
    // Failure reports only: the texts are built when a check fails.
    auto context = [&] {
        return QStringLiteral("file ") + fuzz::visible(original);
    };

    const Layout before = readLayout(original);
    const QList<Key> keys = readableKeys(before);

    // First start-up.
    QList<QString> valuesBefore;
    Written written;
    {
        IniFile ini(path);
        FUZZ_CHECK(ini.existed(), context());
        for (const Key &key : keys)
            valuesBefore.append(ini.readString(key.section, key.name, Missing));
        written = startUp(ini);
    }
    const QByteArray once = fileContent(path);
    auto onceContext = [&] {
        return context() + QStringLiteral("\n  became ") + fuzz::visible(once);
    };

    FUZZ_CHECK(everyLineEndsWithCrLf(withoutByteOrderMark(once)), onceContext());
    FUZZ_CHECK(commentLines(once) == commentLines(original),
               onceContext() + QStringLiteral("\n  and lost, gained or moved a comment line"));

    Layout expected = before;
    for (std::size_t i = 0; i < StartUpKeys.size(); ++i)
        applyWrite(expected, InitSection.toUtf8(), StartUpKeys[i], written[i].toUtf8());
    const Layout after = readLayout(once);
    FUZZ_CHECK(after == expected, onceContext() + QStringLiteral("\n  reads as") +
                                      describeLayout(after) + QStringLiteral("\n  instead of") +
                                      describeLayout(expected));

    // Second start-up, on the rewritten file.
    {
        IniFile ini(path);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString value = ini.readString(keys[i].section, keys[i].name, Missing);
            FUZZ_CHECK(value == valuesBefore[i],
                       onceContext() + QStringLiteral("\n  [%1] %2 was %3, is %4")
                                           .arg(keys[i].section, keys[i].name,
                                                fuzz::visible(valuesBefore[i]),
                                                fuzz::visible(value)));
        }
        FUZZ_CHECK(startUp(ini) == written,
                   onceContext() +
                       QStringLiteral("\n  the window values changed on the second run"));
    }
    const QByteArray twice = fileContent(path);
    FUZZ_CHECK(twice == once, onceContext() + QStringLiteral("\n  the second start-up made it ") +
                                  fuzz::visible(twice));
    return 0;
}
