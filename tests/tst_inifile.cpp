/*
 * Checks IniFile against real files in temporary folders: reading values, rewriting a file byte
 * for byte, and refusing or merging when the file cannot be written or has changed meanwhile. Most
 * tests put a file in place, open it, call writeString() or readString(), and compare the outcome
 * both in the object and on disk. These two views are kept apart because they may differ, as with
 * a locked file. Fixture files serve as input and expected output and are not written to.
 */
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using platform::IniFile;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. Tests that need to
// tell the two apart also look at the folder listing.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeBytes(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // WriteOnly empties an existing file first, so the content replaces what was there. A short
    // write counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QString fixture(const QString &name)
{
    // INI_FIXTURES_DIR is a string literal set by the build. It is joined with the slash at
    // compile time, so it must not be a variable.
    return QStringLiteral(INI_FIXTURES_DIR "/") + name;
}

constexpr auto readOnlyFile =
    QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
// A folder needs its execute bits to be entered at all. Without them the file inside could not
// even be read, and the tests would fail for a different reason than the missing write permission.
constexpr auto readOnlyFolder =
    readOnlyFile | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
// Gives the owner the right to write again, both for the rows with a normal folder and for tidying
// up afterwards.
constexpr auto openFolder = readOnlyFolder | QFileDevice::WriteOwner;

} // namespace

// The tests share no state: each row works in its own temporary folder or only reads a fixture, so
// the order does not matter.
class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void rewritesAsExpected_data();
    void rewritesAsExpected();
    void reads_data();
    void reads();
    void readsUtf16_data();
    void readsUtf16();
    void missingFileReadsDefaults();
    void refusesLockedFile_data();
    void refusesLockedFile();
    void refusesDirectoryAtPath();
    void refusesValuesThatBreakLines_data();
    void refusesValuesThatBreakLines();
    void keepsOtherProgramsChanges_data();
    void keepsOtherProgramsChanges();
};

void TestIniFile::rewritesAsExpected_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QList<QStringList>>("writes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("comments, case and quotes")
        << "example.ini"
        << QList<QStringList>{{"Init", "ScreenHeight", "1080"}, {"Init", "FensterBreit", "16"}}
        << "example.expected.ini";
    QTest::newRow("missing file created")
        << QString()
        << QList<QStringList>{{"Init", "Width", "800"}, {"Language", "Language", "ENGLISH"}}
        << "created.expected.ini";
    // The section is written as "init" here, and the expected file decides where new entries go.
    // The second write names a section that the file does not have yet.
    QTest::newRow("new key after closing comments, new section last")
        << "appended.ini"
        << QList<QStringList>{{"init", "Width", "20"}, {"Colors", "Back", "#ffffff"}}
        << "appended.expected.ini";
    QTest::newRow("duplicates carried through")
        << "duplicates.ini" << QList<QStringList>{{"init", "A", "one"}, {"Init", "B", "two"}}
        << "duplicates.expected.ini";
    QTest::newRow("LF and lone CR become CR LF")
        << "lineendings.ini" << QList<QStringList>{{"Two", "D", "4"}} << "lineendings.expected.ini";
    QTest::newRow("invalid UTF-8 and NUL kept")
        << "bytes.ini" << QList<QStringList>{{"Bytes", "New", QString::fromUtf8("äß")}}
        << "bytes.expected.ini";
    // The mark stands directly in front of the first bracket. Taken as part of the line, it would
    // hide the section, and a second [Init] would be added.
    QTest::newRow("byte-order mark kept, first section still found")
        << "bom.ini" << QList<QStringList>{{"Init", "ScreenWidth", "1280"}} << "bom.expected.ini";
    // The second value contains umlauts and ß, so the text has to be encoded as UTF-16 and not
    // just have zero bytes put between ASCII characters.
    QTest::newRow("UTF-16 little endian stays so, mark and all")
        << "utf16le.ini"
        << QList<QStringList>{{"Init", "ScreenHeight", "1024"},
                              {"Language", "Comment", QString::fromUtf8("Größe")}}
        << "utf16le.expected.ini";
    QTest::newRow("UTF-16 big endian stays so, mark and all")
        << "utf16be.ini"
        << QList<QStringList>{{"Init", "ScreenHeight", "1024"},
                              {"Language", "Comment", QString::fromUtf8("Größe")}}
        << "utf16be.expected.ini";
    QTest::newRow("comments without a section stay on top")
        << "commentsonly.ini" << QList<QStringList>{{"Init", "X", "1"}}
        << "commentsonly.expected.ini";
}

void TestIniFile::rewritesAsExpected()
{
    QFETCH(QString, input);
    QFETCH(QList<QStringList>, writes);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("bmi.ini");
    // The fixture is copied, because writeString() changes the file it was opened on.
    if (!input.isEmpty())
        QVERIFY(QFile::copy(fixture(input), path));

    IniFile ini(path);
    // Asked before the first write, which creates the file in the row without input.
    QCOMPARE(ini.existed(), !input.isEmpty());
    for (const QStringList &write : writes) {
        QVERIFY(ini.writeString(write.at(0), write.at(1), write.at(2)));
        // Reads from the object that has just written, so a value must be available at once,
        // without opening the file again.
        QCOMPARE(ini.readString(write.at(0), write.at(1), "default"), write.at(2));
    }
    // The comparison is made on bytes, not text, so that line ends, byte-order marks and invalid
    // characters count too.
    QCOMPARE(readBytes(path), readBytes(fixture(expected)));

    // What was written must read back the same from a fresh instance.
    const IniFile reread(path);
    QVERIFY(reread.existed());
    for (const QStringList &write : writes)
        QCOMPARE(reread.readString(write.at(0), write.at(1), "default"), write.at(2));
    // Hidden files are listed as well, so that a temporary or backup file left behind by saving is
    // noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bmi.ini"});
}

void TestIniFile::reads_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("double quotes removed") << "Read"
                                           << "Double"
                                           << "quoted";
    QTest::newRow("single quotes removed") << "Read"
                                           << "Single"
                                           << "quoted";
    // Blanks around a value are trimmed, but quotes protect those inside them: the result is an x
    // with a blank on either side.
    QTest::newRow("quotes kept inside blanks") << "Read"
                                               << "Spaced"
                                               << " x ";
    QTest::newRow("mismatched quotes kept") << "Read"
                                            << "Mixed"
                                            << "\"half'";
    // A single quote character is both the first and the last of its value. It must not be taken
    // for a pair, which needs at least two characters.
    QTest::newRow("lone quote kept") << "Read"
                                     << "Lone"
                                     << "\"";
    // A pair of quotes with nothing between them is an empty value, not a missing one, so the
    // default is not used.
    QTest::newRow("empty quotes") << "Read"
                                  << "Pair"
                                  << "";
    QTest::newRow("inner quotes kept") << "Read"
                                       << "Inner"
                                       << "a \"b\" c";
    QTest::newRow("opening quote only") << "Read"
                                        << "OnlyStart"
                                        << "\"abc";
    QTest::newRow("tabs trimmed") << "Read"
                                  << "Tabbed"
                                  << "value";
    // Only the first equals sign separates, so later ones belong to the value. This is also why a
    // key containing one is refused when writing.
    QTest::newRow("first equals splits") << "Read"
                                         << "Equals"
                                         << "a=b=c";
    QTest::newRow("empty value is not the default") << "Read"
                                                    << "Empty"
                                                    << "";
    QTest::newRow("blank inside key") << "Read"
                                      << "Two Words"
                                      << "yes";
    QTest::newRow("UTF-8 value") << "Read"
                                 << "Text" << QString::fromUtf8("Größe");
    QTest::newRow("ASCII case ignored") << "rEAD"
                                        << "DOUBLE"
                                        << "quoted";
    QTest::newRow("non-ASCII case kept") << "Read" << QString::fromUtf8("UmlautÄ") << "default";
    QTest::newRow("exact non-ASCII key") << "Read" << QString::fromUtf8("Umlautä") << "lower";
    // Unicode case folding turns the Kelvin sign U+212A into an ordinary k. Only the letters A to
    // Z are folded here, so the key must not be found; a general case-insensitive comparison would
    // break this row.
    QTest::newRow("Kelvin sign is not k")
        << "Read" << QString::fromUtf8("\u212Aelvin") << "default";
    QTest::newRow("first duplicate key wins") << "Read"
                                              << "Dup"
                                              << "first";
    // The key stands only in a second section of the same name. Lookup stops at the first such
    // section, so the default comes back.
    QTest::newRow("later duplicate section ignored") << "Read"
                                                     << "Later"
                                                     << "default";
    QTest::newRow("other section") << "other"
                                   << "onlyhere"
                                   << "1";
    // The counterpart of the row above: the key exists, but in a section other than the one asked
    // for.
    QTest::newRow("key of another section") << "Read"
                                            << "OnlyHere"
                                            << "default";
    QTest::newRow("commented key") << "Read"
                                   << "Commented"
                                   << "default";
    QTest::newRow("text before first section") << "Read"
                                               << "Before"
                                               << "default";
    QTest::newRow("missing section") << "Nowhere"
                                     << "Double"
                                     << "default";
    QTest::newRow("missing key") << "Read"
                                 << "Nothing"
                                 << "default";
    QTest::newRow("prefix of a key") << "Read"
                                     << "Doub"
                                     << "default";
}

void TestIniFile::reads()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const IniFile ini(fixture("read.ini"));
    QVERIFY(ini.existed());
    // "default" is a marker that tells a key not found from a key with an empty value.
    QCOMPARE(ini.readString(section, key, "default"), expected);
}

void TestIniFile::readsUtf16_data()
{
    QTest::addColumn<QString>("file");

    QTest::newRow("little endian") << "utf16le.ini";
    QTest::newRow("big endian") << "utf16be.ini";
}

void TestIniFile::readsUtf16()
{
    QFETCH(QString, file);

    const IniFile ini(fixture(file));
    // Both values are plain ASCII, so reading the wrong byte order, or the bytes as UTF-8, would
    // return the default instead.
    QCOMPARE(ini.readString("Language", "Language", "default"), "ENG");
    QCOMPARE(ini.readString("init", "FensterBreit", "default"), "417");
}

void TestIniFile::missingFileReadsDefaults()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const IniFile ini(dir.filePath("absent.ini"));
    QVERIFY(!ini.existed());
    QCOMPARE(ini.readString("Init", "Width", "800"), "800");
    // Opening and reading must not create the file; only a write may do that.
    QVERIFY(!QFile::exists(dir.filePath("absent.ini")));
}

void TestIniFile::refusesLockedFile_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QFileDevice::Permissions>("filePermissions");
    QTest::addColumn<QFileDevice::Permissions>("folderPermissions");

    // On Unix a writable folder is enough to rename a new file over a read-only one. The refusal
    // therefore has to come from the file's own permissions, not from a failed rename.
    QTest::newRow("read-only file")
        << true << QFileDevice::Permissions(readOnlyFile) << QFileDevice::Permissions(openFolder);
    QTest::newRow("owner-read-only file")
        << true << QFileDevice::Permissions(QFileDevice::ReadOwner)
        << QFileDevice::Permissions(openFolder);
    // The file itself could be written here, but nothing can be created or renamed in its folder.
    // The write is still expected to be refused.
    QTest::newRow("read-only folder")
        << true << QFileDevice::Permissions(readOnlyFile | QFileDevice::WriteOwner)
        << QFileDevice::Permissions(readOnlyFolder);
    QTest::newRow("new file in read-only folder")
        << false << QFileDevice::Permissions() << QFileDevice::Permissions(readOnlyFolder);
}

void TestIniFile::refusesLockedFile()
{
    QFETCH(bool, fileExists);
    QFETCH(QFileDevice::Permissions, filePermissions);
    QFETCH(QFileDevice::Permissions, folderPermissions);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("settings");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/bmi.ini";
    const QByteArray original = readBytes(fixture("example.ini"));
    if (fileExists) {
        QVERIFY(writeBytes(path, original));
        QVERIFY(QFile::setPermissions(path, filePermissions));
    }
    QVERIFY(QFile::setPermissions(folder, folderPermissions));

    // Opened after the permissions are set, so the object meets the locked state from the start.
    IniFile ini(path);
    const bool written = ini.writeString("Init", "FensterBreit", "16");
    // The model still takes the value so the running program keeps using it.
    const QString readBack = ini.readString("Init", "FensterBreit", "default");
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const QByteArray onDisk = readBytes(path);
    // The folder is opened again before the first check. A failing QVERIFY leaves the function at
    // once, and the temporary folder could not be removed while its contents are locked.
    QVERIFY(QFile::setPermissions(folder, openFolder));

    QVERIFY(!written);
    QCOMPARE(readBack, "16");
    // Nothing may be left over from the attempt: just the old file, or no file at all where there
    // was none.
    QCOMPARE(files, fileExists ? QStringList{"bmi.ini"} : QStringList{});
    QCOMPARE(onDisk, fileExists ? original : QByteArray());
}

void TestIniFile::refusesDirectoryAtPath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("bmi.ini");
    QVERIFY(QDir().mkdir(path));

    IniFile ini(path);
    // A folder at the path does not count as an existing settings file, so reading falls back to
    // the defaults.
    QVERIFY(!ini.existed());
    QCOMPARE(ini.readString("Init", "Width", "800"), "800");
    QVERIFY(!ini.writeString("Init", "Width", "1024"));
    QVERIFY(QFileInfo(path).isDir());
    // Setting filters replaces the default ones, so NoDotAndDotDot has to be given again;
    // otherwise "." and ".." would count as entries. Hidden and system entries are included to
    // catch a stray temporary file.
    QVERIFY(
        QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

void TestIniFile::refusesValuesThatBreakLines_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Written as it stands, this value would put [Evil] on a line of its own, and the next reader
    // would take it for a section.
    QTest::newRow("LF in value") << "Init"
                                 << "Width"
                                 << "1\n[Evil]";
    QTest::newRow("CR in value") << "Init"
                                 << "Width"
                                 << "1\rX=2";
    QTest::newRow("line break in key") << "Init"
                                       << "Wi\r\ndth"
                                       << "1";
    QTest::newRow("line break in section") << "In\nit"
                                           << "Width"
                                           << "1";
    // Reading splits at the first equals sign, so this would come back as the key Wid with the
    // value th=1.
    QTest::newRow("equals in key") << "Init"
                                   << "Wid=th"
                                   << "1";
    // Leading blanks are skipped before a comment is recognised, so the semicolon in second place
    // would still turn the entry into a comment.
    QTest::newRow("key read as comment") << "Init"
                                         << " ;Width"
                                         << "1";
}

void TestIniFile::refusesValuesThatBreakLines()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("bmi.ini");
    QVERIFY(QFile::copy(fixture("example.ini"), path));
    const QByteArray original = readBytes(path);

    IniFile ini(path);
    QVERIFY(!ini.writeString(section, key, value));
    // Unlike a write that fails because the file is locked, a refused value is not kept in memory
    // either. The default shows that the object did not take it.
    QCOMPARE(ini.readString(section, key, "default"), "default");
    QCOMPARE(readBytes(path), original);
}

void TestIniFile::keepsOtherProgramsChanges_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("changed");
    QTest::addColumn<int>("writesBeforeChange");
    QTest::addColumn<bool>("lastSaved");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray first = "; first\r\n[Init]\r\nA=1\r\nB=2\r\n";
    const QByteArray second = "; second\r\n[Init]\r\nB=20\r\nC=30\r\n";
    // B=20 and C=30 come from the other program, and its comment replaces the old one. A and D are
    // our own writes, added at the end of the section in the order they were made; the old B=2
    // does not return.
    const QByteArray merged = "; second\r\n[Init]\r\nB=20\r\nC=30\r\nA=10\r\nD=40\r\n";
    QTest::newRow("renamed over") << first << "rename" << second << 1 << true << merged;
    QTest::newRow("rewritten in place") << first << "overwrite" << second << 1 << true << merged;
    // With 0 the change comes after opening but before any write, so what was read at the start is
    // already out of date when A is written.
    QTest::newRow("changed before the first write")
        << first << "rename" << second << 0 << true << merged;
    // A null array stands for no file at all, unlike an empty one, which would create an empty
    // file.
    QTest::newRow("created after a read without file")
        << QByteArray() << "rename" << second << 0 << true << merged;
    // Our own writes win over the other program's value of the same key.
    QTest::newRow("same key changed")
        << first << "overwrite" << QByteArray("; first\r\n[Init]\r\nA=5\r\nB=2\r\n") << 1 << true
        << QByteArray("; first\r\n[Init]\r\nA=10\r\nB=2\r\nD=40\r\n");
    // A settings file without its other entries would lose the language; what was last seen
    // comes back instead.
    QTest::newRow("deleted") << first << "delete" << QByteArray() << 1 << true
                             << QByteArray("; first\r\n[Init]\r\nA=10\r\nB=2\r\nD=40\r\n");
    // The first write succeeds and only the second is refused. The other program's file has to
    // stay exactly as it is, without A or D.
    QTest::newRow("replaced by a read-only file")
        << first << "read-only" << second << 1 << false << second;
}

void TestIniFile::keepsOtherProgramsChanges()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, change);
    QFETCH(QByteArray, changed);
    QFETCH(int, writesBeforeChange);
    QFETCH(bool, lastSaved);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("bmi.ini");
    if (!before.isNull())
        QVERIFY(writeBytes(path, before));
    // Stands in for a second program. It either changes the file in place or puts a new file under
    // the same name, because the two leave different traces: the second replaces the file itself,
    // not just its content.
    auto otherProgram = [&] {
        if (change == "delete")
            return QFile::remove(path);
        if (change == "overwrite")
            return writeBytes(path, changed);
        // std::rename replaces an existing file on Unix, which QFile::rename refuses to do. The
        // permissions are set beforehand, so the file is read-only from the moment it appears.
        const QString fresh = dir.filePath("other.tmp");
        return writeBytes(fresh, changed) &&
               (change != "read-only" || QFile::setPermissions(fresh, readOnlyFile)) &&
               std::rename(QFile::encodeName(fresh).constData(),
                           QFile::encodeName(path).constData()) == 0;
    };

    IniFile ini(path);
    const QList<QStringList> writes{{"Init", "A", "10"}, {"Init", "D", "40"}};
    for (qsizetype i = 0; i < writes.size(); ++i) {
        // 0 puts the change before A is written, 1 puts it between A and D.
        if (i == writesBeforeChange)
            QVERIFY(otherProgram());
        const bool saved = ini.writeString(writes[i][0], writes[i][1], writes[i][2]);
        // Only the last write may fail. For i = 0 the first half is true and success is required;
        // for i = 1 the result has to equal lastSaved.
        QCOMPARE(saved, i + 1 < writes.size() || lastSaved);
    }

    QCOMPARE(readBytes(path), expected);
    // other.tmp has been renamed away by now, so anything besides bmi.ini would come from IniFile.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bmi.ini"});
    // The model follows the file, so later reads see the other program's values too.
    if (lastSaved) {
        // Compares the object that lived through the change with a newly opened one. A key that is
        // in neither, such as C after the deletion, gives "default" on both sides.
        const IniFile reread(path);
        for (const char *key : {"A", "B", "C", "D"})
            QCOMPARE(ini.readString("Init", key, "default"),
                     reread.readString("Init", key, "default"));
    }
}

// Runs without a GUI application object, since files and strings need no window system.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
