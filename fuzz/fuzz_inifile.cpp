// Any bytes as the settings file, put through start-up's step with it: read the window values,
// write the six Init keys, read the language and write the desktop's where there is none.
// Nothing may crash, the step's result must be what the file now holds, and the file must have
// these properties:
// - every line ends in CR LF;
// - comment lines come back byte for byte, in their order;
// - no line is invented: each one, blanks aside, was in the file, is blank, or is one start-up
//   writes; every section header and, from the first header on, every name=value line whose
//   name start-up does not write is still there (a language line only if it was empty);
// - every value readable before, under any section and key name found in the file, reads the
//   same after;
// - a second start-up on the result changes no byte.
// These are judged from the lines alone, so that the check does not repeat the reader it tests.

#include "fuzzsupport.h"

#include "platform/inifile.h"
#include "u_start.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using platform::IniFile;

namespace {

const QString InitSection = QStringLiteral("Init");
const QString LanguageName = QStringLiteral("Language"); // the section's and the key's

// Start-up writes the screen size it finds and carries the window values forward.
const std::array<const char *, 6> StartUpKeys = {
    "ScreenHeight", "ScreenWidth", "FensterHoehe", "FensterBreit", "FensterOben", "FensterLinks",
};
constexpr qint32 ScreenHeight = 1080;
constexpr qint32 ScreenWidth = 1920;

// readString's default when a key is missing; no stored value can hold a line break.
const QString Missing = QStringLiteral("\n(missing)");

// --- Properties of the result, judged without a second reader of the format ---

// The file's text: after a leading UTF-8 byte-order mark, which the format keeps in front of the
// first line; after a UTF-16 one, the UTF-8 that the UTF-16 stands for.
QByteArray asText(const QByteArray &content)
{
    static const QByteArray LittleEndian("\xFF\xFE");
    static const QByteArray BigEndian("\xFE\xFF");
    if (content.startsWith(LittleEndian) || content.startsWith(BigEndian)) {
        QStringDecoder decoder(content.startsWith(LittleEndian) ? QStringDecoder::Utf16LE
                                                                : QStringDecoder::Utf16BE);
        return QString(decoder(QByteArrayView(content).sliced(LittleEndian.size()))).toUtf8();
    }
    return content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content;
}

// The lines of the file's text under any line break.
QList<QByteArray> rawLines(const QByteArray &file)
{
    QByteArray content = asText(file);
    content.replace("\r\n", "\n").replace('\r', '\n');
    QList<QByteArray> result = content.split('\n');
    if (result.back().isEmpty())
        result.removeLast();
    return result;
}

// Blanks are spaces and tabs; the format drops them around names, values and section names,
// so lines are compared without any.
QByteArray withoutBlanks(QByteArray line)
{
    line.removeIf([](char c) { return c == ' ' || c == '\t'; });
    return line;
}

bool looksLikeComment(const QByteArray &line)
{
    return withoutBlanks(line).startsWith(';');
}

bool looksLikeHeader(const QByteArray &line)
{
    static const QRegularExpression header(QStringLiteral("^[ \t]*\\[.*\\][ \t]*$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    return !looksLikeComment(line) && header.match(QString::fromLatin1(line)).hasMatch();
}

QList<QByteArray> commentLines(const QByteArray &content)
{
    QList<QByteArray> result;
    for (const QByteArray &line : rawLines(content)) {
        if (looksLikeComment(line))
            result.append(line);
    }
    return result;
}

// What start-up writes replaces the first section and key of these names; the same names
// elsewhere are judged on reading alone.
bool isStartUpKey(const QString &section, const QString &key)
{
    if (section.compare(InitSection, Qt::CaseInsensitive) != 0)
        return false;
    return std::any_of(StartUpKeys.begin(), StartUpKeys.end(), [&](const char *name) {
        return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    });
}

QString lineName(const QByteArray &line)
{
    return QString::fromUtf8(withoutBlanks(line.left(line.indexOf('='))));
}

bool namesStartUpKey(const QByteArray &line)
{
    return line.contains('=') && isStartUpKey(InitSection, lineName(line));
}

bool namesLanguage(const QByteArray &line)
{
    return line.contains('=') && lineName(line).compare(LanguageName, Qt::CaseInsensitive) == 0;
}

// Every name the file might hold: what stands between the brackets of a line and what stands
// before the first '=' of one, without blanks at either end. Reading every pair of them
// covers every key the file holds without deciding which section holds it. Names that are
// not UTF-8 cannot be asked for; the line checks below cover them.
struct Key {
    QString section;
    QString name;
};

QList<Key> candidateKeys(const QByteArray &content)
{
    constexpr qsizetype MaxNames = 24;
    static const QRegularExpression blanksAtEnds(QStringLiteral("^[ \t]+|[ \t]+$"));
    QStringList sections;
    QStringList names;
    for (const QByteArray &line : rawLines(content)) {
        QString text = QString::fromUtf8(line).remove(blanksAtEnds);
        if (looksLikeHeader(line))
            sections << text.mid(1, text.size() - 2).remove(blanksAtEnds);
        const qsizetype equals = text.indexOf(u'=');
        if (equals >= 0)
            names << text.left(equals).remove(blanksAtEnds);
    }
    sections.removeDuplicates();
    names.removeDuplicates();
    QList<Key> keys;
    for (const QString &section : sections.mid(0, MaxNames)) {
        for (const QString &name : names.mid(0, MaxNames)) {
            if (!isStartUpKey(section, name))
                keys.append(Key{section, name});
        }
    }
    return keys;
}

using Written = std::array<QString, StartUpKeys.size()>;

struct Result {
    Written written;
    QString language;
    bool languageWritten = false;
};

// Start-up's step on the file: what it returns must be what the file now reads.
Result startUp(IniFile &ini)
{
    const QString languageBefore = ini.readString(LanguageName, LanguageName, {});
    const TStartwerte values = Einstellungen_Fortschreiben(ini, QSize(ScreenWidth, ScreenHeight));
    Result result;
    result.written = {QString::number(ScreenHeight),         QString::number(ScreenWidth),
                      QString::number(values.Fenster_Hoehe), QString::number(values.Fenster_Breit),
                      QString::number(values.Fenster_Oben),  QString::number(values.Fenster_Links)};
    for (std::size_t i = 0; i < StartUpKeys.size(); ++i) {
        const QString key = QLatin1String(StartUpKeys[i]);
        const QString back = ini.readString(InitSection, key, Missing);
        FUZZ_CHECK(back == result.written[i],
                   QStringLiteral("%1 reads %2 after writing %3")
                       .arg(key, fuzz::visible(back), result.written[i]));
    }

    result.language = values.Sprache;
    result.languageWritten = languageBefore.isEmpty();
    if (result.languageWritten) {
        const QString back = ini.readString(LanguageName, LanguageName, Missing);
        FUZZ_CHECK((back == QLatin1String("DEU") || back == QLatin1String("ENG")) &&
                       back == values.Sprache,
                   QStringLiteral("no language before; now %1, chosen %2")
                       .arg(fuzz::visible(back), fuzz::visible(values.Sprache)));
    } else {
        FUZZ_CHECK(values.Sprache == languageBefore.left(3),
                   QStringLiteral("language %1 taken as %2")
                       .arg(fuzz::visible(languageBefore), fuzz::visible(values.Sprache)));
    }
    return result;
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

    const QList<Key> keys = candidateKeys(original);

    // First start-up.
    QList<QString> valuesBefore;
    Result first;
    {
        IniFile ini(path);
        FUZZ_CHECK(ini.existed(), context());
        for (const Key &key : keys)
            valuesBefore.append(ini.readString(key.section, key.name, Missing));
        first = startUp(ini);
    }
    const QByteArray once = fileContent(path);
    auto onceContext = [&] {
        return context() + QStringLiteral("\n  became ") + fuzz::visible(once);
    };

    FUZZ_CHECK(everyLineEndsWithCrLf(asText(once)), onceContext());
    FUZZ_CHECK(commentLines(once) == commentLines(original),
               onceContext() + QStringLiteral("\n  and lost, gained or moved a comment line"));

    // Line by line: nothing is invented, and every header and, from the first header on,
    // every name=value line is kept unless start-up writes its name.
    QList<QByteArray> before;
    for (const QByteArray &line : rawLines(original))
        before << withoutBlanks(line);
    QList<QByteArray> after;
    for (const QByteArray &line : rawLines(once))
        after << withoutBlanks(line);
    for (const QByteArray &line : after) {
        const qsizetype equals = line.indexOf('=');
        const auto startUpValue = [&] {
            for (std::size_t i = 0; i < StartUpKeys.size(); ++i) {
                if (line.left(equals).compare(StartUpKeys[i], Qt::CaseInsensitive) == 0)
                    return line.mid(equals + 1) == first.written[i].toUtf8();
            }
            return first.languageWritten && namesLanguage(line) &&
                   line.mid(equals + 1) == first.language.toUtf8();
        };
        const bool newSection = line == "[Init]" || (first.languageWritten && line == "[Language]");
        FUZZ_CHECK(line.isEmpty() || before.contains(line) || newSection ||
                       (equals >= 0 && startUpValue()),
                   onceContext() + QStringLiteral("\n  has a line of its own: ") +
                       fuzz::visible(line));
    }
    bool inSection = false;
    for (const QByteArray &line : rawLines(original)) {
        inSection = inSection || looksLikeHeader(line);
        const bool kept =
            looksLikeHeader(line) ||
            (inSection && !looksLikeComment(line) && line.contains('=') && !namesStartUpKey(line) &&
             !(first.languageWritten && namesLanguage(line)));
        FUZZ_CHECK(!kept || after.contains(withoutBlanks(line)),
                   onceContext() + QStringLiteral("\n  lost ") + fuzz::visible(line));
    }

    // Second start-up, on the rewritten file: every value reads as before, and start-up
    // changes no byte.
    {
        IniFile ini(path);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const bool isLanguage =
                keys[i].section.compare(LanguageName, Qt::CaseInsensitive) == 0 &&
                keys[i].name.compare(LanguageName, Qt::CaseInsensitive) == 0;
            if (first.languageWritten && isLanguage)
                continue;
            const QString value = ini.readString(keys[i].section, keys[i].name, Missing);
            FUZZ_CHECK(value == valuesBefore[i],
                       onceContext() +
                           QStringLiteral("\n  [%1] %2 was %3, is %4")
                               .arg(fuzz::visible(keys[i].section), fuzz::visible(keys[i].name),
                                    fuzz::visible(valuesBefore[i]), fuzz::visible(value)));
        }
        const Result second = startUp(ini);
        FUZZ_CHECK(second.written == first.written && second.language == first.language &&
                       !second.languageWritten,
                   onceContext() + QStringLiteral("\n  the values changed on the second run"));
    }
    const QByteArray twice = fileContent(path);
    FUZZ_CHECK(twice == once, onceContext() + QStringLiteral("\n  the second start-up made it ") +
                                  fuzz::visible(twice));
    return 0;
}
