/*
 * Checks the settings file class against real files: rewriting byte for byte, the rules for
 * finding a key, writes that must be refused, and merging with what another program changes
 * between two writes. The tests that write work on a file in a temporary folder and compare the
 * bytes left on disk with a fixture or an array, while the lookup tests read the fixtures in
 * place. An instance keeps a model of the file in memory, so some tests read a value back from the
 * instance that wrote it and also from a fresh one.
 */
#include "platformhelpers.h"

#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using platform::IniFile;
using namespace Qt::StringLiterals;

namespace {

// Gives an empty array for a missing or unreadable file too, which lets a test compare a file that
// must not exist with QByteArray().
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Opening truncates the file in place. The count covers buffered bytes; they reach the file when
// QFile closes at the return.
bool writeBytes(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QString fixture(const QString &name)
{
    return QStringLiteral(INI_FIXTURES_DIR "/") + name;
}

constexpr auto readOnlyFile =
    QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
// A folder needs its execute bits for the files in it to be reached; without a write bit no entry
// can be added, renamed or removed.
constexpr auto readOnlyFolder =
    readOnlyFile | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
constexpr auto openFolder = readOnlyFolder | QFileDevice::WriteOwner;

// How another program changes the settings file between our writes.
enum class Change { Rename, Overwrite, Delete, ReadOnly };

} // namespace

Q_DECLARE_METATYPE(Change)

class TestIniFile : public TestFixture {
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

// Each write is a triple of section, key and value, made in order on one instance. An empty input
// means that no file is there at first.
void TestIniFile::rewritesAsExpected_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QList<QStringList>>("writes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("comments, case and quotes")
        << u"example.ini"_s
        << QList<QStringList>{{"Init", "ScreenHeight", "1080"}, {"Init", "FensterBreit", "16"}}
        << u"example.expected.ini"_s;
    QTest::newRow("missing file created")
        << QString()
        << QList<QStringList>{{"Init", "Width", "800"}, {"Language", "Language", "ENGLISH"}}
        << u"created.expected.ini"_s;
    QTest::newRow("new key after closing comments, new section last")
        << u"appended.ini"_s
        << QList<QStringList>{{"init", "Width", "20"}, {"Colors", "Back", "#ffffff"}}
        << u"appended.expected.ini"_s;
    QTest::newRow("duplicates carried through")
        << u"duplicates.ini"_s << QList<QStringList>{{"init", "A", "one"}, {"Init", "B", "two"}}
        << u"duplicates.expected.ini"_s;
    QTest::newRow("LF and lone CR become CR LF")
        << u"lineendings.ini"_s << QList<QStringList>{{"Two", "D", "4"}}
        << u"lineendings.expected.ini"_s;
    QTest::newRow("invalid UTF-8 and NUL kept")
        << u"bytes.ini"_s << QList<QStringList>{{"Bytes", "New", QString::fromUtf8("äß")}}
        << u"bytes.expected.ini"_s;
    QTest::newRow("byte-order mark kept, first section still found")
        << u"bom.ini"_s << QList<QStringList>{{"Init", "ScreenWidth", "1280"}}
        << u"bom.expected.ini"_s;
    QTest::newRow("UTF-16 little endian stays so, mark and all")
        << u"utf16le.ini"_s
        << QList<QStringList>{{"Init", "ScreenHeight", "1024"}, {"Language", "Comment", u"Größe"_s}}
        << u"utf16le.expected.ini"_s;
    QTest::newRow("UTF-16 big endian stays so, mark and all")
        << u"utf16be.ini"_s
        << QList<QStringList>{{"Init", "ScreenHeight", "1024"}, {"Language", "Comment", u"Größe"_s}}
        << u"utf16be.expected.ini"_s;
    QTest::newRow("comments without a section stay on top")
        << u"commentsonly.ini"_s << QList<QStringList>{{"Init", "X", "1"}}
        << u"commentsonly.expected.ini"_s;
}

void TestIniFile::rewritesAsExpected()
{
    QFETCH(QString, input);
    QFETCH(QList<QStringList>, writes);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("bmi.ini");
    if (!input.isEmpty())
        QVERIFY(QFile::copy(fixture(input), path));

    IniFile ini(path);
    QCOMPARE(ini.existed(), !input.isEmpty());
    for (const QStringList &write : writes) {
        QVERIFY(ini.writeString(write.at(0), write.at(1), write.at(2)));
        QCOMPARE(ini.readString(write.at(0), write.at(1), "default"), write.at(2));
    }
    QCOMPARE(readBytes(path), readBytes(fixture(expected)));

    // What was written must read back the same from a fresh instance.
    const IniFile reread(path);
    QVERIFY(reread.existed());
    for (const QStringList &write : writes)
        QCOMPARE(reread.readString(write.at(0), write.at(1), "default"), write.at(2));
    // Hidden files are listed too, so a temporary or lock file left by the rewriting would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bmi.ini"});
}

// The test passes "default" as the fallback, so a row expecting "default" means that the key must
// not be found, while an empty result means it was found with an empty value.
void TestIniFile::reads_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("double quotes removed") << u"Read"_s << u"Double"_s << u"quoted"_s;
    QTest::newRow("single quotes removed") << u"Read"_s << u"Single"_s << u"quoted"_s;
    QTest::newRow("quotes kept inside blanks") << u"Read"_s << u"Spaced"_s << u" x "_s;
    QTest::newRow("mismatched quotes kept") << u"Read"_s << u"Mixed"_s << u"\"half'"_s;
    QTest::newRow("lone quote kept") << u"Read"_s << u"Lone"_s << u"\""_s;
    QTest::newRow("empty quotes") << u"Read"_s << u"Pair"_s << u""_s;
    QTest::newRow("inner quotes kept") << u"Read"_s << u"Inner"_s << u"a \"b\" c"_s;
    QTest::newRow("opening quote only") << u"Read"_s << u"OnlyStart"_s << u"\"abc"_s;
    QTest::newRow("tabs trimmed") << u"Read"_s << u"Tabbed"_s << u"value"_s;
    // A line such as Equals=a=b=c is cut at the first sign: the key is Equals and the rest, a=b=c,
    // is the value.
    QTest::newRow("first equals splits") << u"Read"_s << u"Equals"_s << u"a=b=c"_s;
    QTest::newRow("empty value is not the default") << u"Read"_s << u"Empty"_s << u""_s;
    QTest::newRow("blank inside key") << u"Read"_s << u"Two Words"_s << u"yes"_s;
    QTest::newRow("UTF-8 value") << u"Read"_s << u"Text"_s << u"Größe"_s;
    QTest::newRow("ASCII case ignored") << u"rEAD"_s << u"DOUBLE"_s << u"quoted"_s;
    // Only ASCII letters are folded: the key is there with a small ä, as the next row shows, so
    // asking with Ä finds nothing.
    QTest::newRow("non-ASCII case kept") << u"Read"_s << u"UmlautÄ"_s << u"default"_s;
    QTest::newRow("exact non-ASCII key") << u"Read"_s << u"Umlautä"_s << u"lower"_s;
    // Unicode lower-casing turns U+212A into a plain k, so a comparison built on it would match a
    // key spelled with an ordinary k.
    QTest::newRow("Kelvin sign is not k") << u"Read"_s << u"\u212Aelvin"_s << u"default"_s;
    QTest::newRow("first duplicate key wins") << u"Read"_s << u"Dup"_s << u"first"_s;
    QTest::newRow("later duplicate section ignored") << u"Read"_s << u"Later"_s << u"default"_s;
    QTest::newRow("other section") << u"other"_s << u"onlyhere"_s << u"1"_s;
    QTest::newRow("key of another section") << u"Read"_s << u"OnlyHere"_s << u"default"_s;
    QTest::newRow("commented key") << u"Read"_s << u"Commented"_s << u"default"_s;
    QTest::newRow("text before first section") << u"Read"_s << u"Before"_s << u"default"_s;
    QTest::newRow("missing section") << u"Nowhere"_s << u"Double"_s << u"default"_s;
    QTest::newRow("missing key") << u"Read"_s << u"Nothing"_s << u"default"_s;
    QTest::newRow("prefix of a key") << u"Read"_s << u"Doub"_s << u"default"_s;
}

void TestIniFile::reads()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const IniFile ini(fixture("read.ini"));
    QVERIFY(ini.existed());
    QCOMPARE(ini.readString(section, key, "default"), expected);
}

void TestIniFile::readsUtf16_data()
{
    QTest::addColumn<QString>("file");

    QTest::newRow("little endian") << u"utf16le.ini"_s;
    QTest::newRow("big endian") << u"utf16be.ini"_s;
}

void TestIniFile::readsUtf16()
{
    QFETCH(QString, file);

    const IniFile ini(fixture(file));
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
    // Neither opening nor reading may create the file; only a write does.
    QVERIFY(!QFile::exists(dir.filePath("absent.ini")));
}

void TestIniFile::refusesLockedFile_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QFileDevice::Permissions>("filePermissions");
    QTest::addColumn<QFileDevice::Permissions>("folderPermissions");

    const QFileDevice::Permissions file = readOnlyFile;
    // A row's value must have exactly the column's type, so the single flag is turned into
    // Permissions here instead of being streamed as a plain enumerator.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner;
    const QFileDevice::Permissions open = openFolder;
    // The folder would let the file be replaced, so the refusal must come from the file's own
    // permissions.
    QTest::newRow("read-only file") << true << file << open;
    QTest::newRow("owner-read-only file") << true << ownerOnly << open;
#ifdef Q_OS_UNIX
    // Windows keeps the read-only attribute of a folder for Explorer's own use and lets
    // anyone add files to it; only access rights lock a folder there.
    const QFileDevice::Permissions writable = readOnlyFile | QFileDevice::WriteOwner;
    const QFileDevice::Permissions folder = readOnlyFolder;
    QTest::newRow("read-only folder") << true << writable << folder;
    // No file is made in this row, so its permissions go unused; the column still needs a value.
    QTest::newRow("new file in read-only folder") << false << QFileDevice::Permissions() << folder;
#endif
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
    // Done last, as the file could not be created once the folder is locked.
    QVERIFY(QFile::setPermissions(folder, folderPermissions));

    IniFile ini(path);
    // Results are only collected until the folder is open again: a failing check returns at once,
    // and a locked folder would keep QTemporaryDir from removing its content.
    const bool written = ini.writeString("Init", "FensterBreit", "16");
    // The model still takes the value so the running program keeps using it.
    const QString readBack = ini.readString("Init", "FensterBreit", "default");
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const QByteArray onDisk = readBytes(path);
    QVERIFY(QFile::setPermissions(folder, openFolder));

    QVERIFY(!written);
    QCOMPARE(readBack, "16");
    QCOMPARE(files, fileExists ? QStringList{"bmi.ini"} : QStringList{});
    QCOMPARE(onDisk, fileExists ? original : QByteArray());
}

// A folder under the file's name counts as no file: reads give the fallback, a write fails, and
// nothing may be put into the folder or in its place.
void TestIniFile::refusesDirectoryAtPath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("bmi.ini");
    QVERIFY(QDir().mkdir(path));

    IniFile ini(path);
    QVERIFY(!ini.existed());
    QCOMPARE(ini.readString("Init", "Width", "800"), "800");
    QVERIFY(!ini.writeString("Init", "Width", "1024"));
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(
        QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

void TestIniFile::refusesValuesThatBreakLines_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Written out, this would end the Width line at 1 and start a section [Evil].
    QTest::newRow("LF in value") << u"Init"_s << u"Width"_s << u"1\n[Evil]"_s;
    // A lone CR ends a line as well, so X=2 would become a key of its own.
    QTest::newRow("CR in value") << u"Init"_s << u"Width"_s << u"1\rX=2"_s;
    QTest::newRow("line break in key") << u"Init"_s << u"Wi\r\ndth"_s << u"1"_s;
    QTest::newRow("line break in section") << u"In\nit"_s << u"Width"_s << u"1"_s;
    // Read back, Wid=th=1 would be the key Wid with the value th=1, as the first equals sign
    // splits.
    QTest::newRow("equals in key") << u"Init"_s << u"Wid=th"_s << u"1"_s;
    QTest::newRow("key read as comment") << u"Init"_s << u" ;Width"_s << u"1"_s;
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
    // A refused value does not enter the model, unlike one that is valid but cannot be saved,
    // which refusesLockedFile expects to read back.
    QCOMPARE(ini.readString(section, key, "default"), "default");
    QCOMPARE(readBytes(path), original);
}

// The test makes two writes, A=10 and then D=40; writesBeforeChange is the index of the write just
// before which the other program acts: 0 is before A, 1 is between the two.
void TestIniFile::keepsOtherProgramsChanges_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QByteArray>("changed");
    QTest::addColumn<int>("writesBeforeChange");
    // The file just before the other program changes it.
    QTest::addColumn<QByteArray>("seen");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray first = "; first\r\n[Init]\r\nA=1\r\nB=2\r\n"_ba;
    const QByteArray once = "; first\r\n[Init]\r\nA=10\r\nB=2\r\n"_ba;
    const QByteArray second = "; second\r\n[Init]\r\nB=20\r\nC=30\r\n"_ba;
    // The other program's comment, B=20 and C=30 stay; A=10 goes in although the new file lacks
    // it, even when it was written before the change, and D=40 follows. The old comment and B=2 do
    // not return, as we never wrote them.
    const QByteArray merged = "; second\r\n[Init]\r\nB=20\r\nC=30\r\nA=10\r\nD=40\r\n"_ba;
    // What the two writes make of the first file when the other program adds nothing that has to
    // be kept: A changed in place, D added at the end of the section.
    const QByteArray ours = "; first\r\n[Init]\r\nA=10\r\nB=2\r\nD=40\r\n"_ba;
    const QByteArray sameKey = "; first\r\n[Init]\r\nA=5\r\nB=2\r\n"_ba;
    // Null and not just empty, which the test takes to mean no file at all.
    const QByteArray none;
    using enum Change;
    QTest::newRow("renamed over") << first << Rename << second << 1 << once << merged;
    QTest::newRow("rewritten in place") << first << Overwrite << second << 1 << once << merged;
    QTest::newRow("changed before the first write")
        << first << Rename << second << 0 << first << merged;
    QTest::newRow("created after a read without file")
        << none << Rename << second << 0 << none << merged;
    // Our own writes win over the other program's value of the same key.
    QTest::newRow("same key changed") << first << Overwrite << sameKey << 1 << once << ours;
    // A settings file without its other entries would lose the language; what was last seen
    // comes back instead.
    QTest::newRow("deleted") << first << Delete << none << 1 << once << ours;
    // The new file is left untouched: our earlier A=10 is not merged in, since the write that
    // would do so is refused.
    QTest::newRow("replaced by a read-only file")
        << first << ReadOnly << second << 1 << once << second;
}

namespace {

// As an editor saves: the new file takes the old one's place in one step, on Windows too,
// where the C library's rename() refuses an existing target.
bool renameOver(const QString &from, const QString &to)
{
    std::error_code error;
    // UTF-16 strings keep names with non-ASCII letters intact on Windows, where a narrow string
    // would be read in the local code page. The overload with an error code reports a failure
    // instead of throwing.
    std::filesystem::rename(from.toStdU16String(), to.toStdU16String(), error);
    return !error;
}

} // namespace

void TestIniFile::keepsOtherProgramsChanges()
{
    QFETCH(QByteArray, before);
    QFETCH(Change, change);
    QFETCH(QByteArray, changed);
    QFETCH(int, writesBeforeChange);
    QFETCH(QByteArray, seen);
    QFETCH(QByteArray, expected);
    // A read-only file refuses our last write.
    const bool lastSaved = change != Change::ReadOnly;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("bmi.ini");
    if (!before.isNull())
        QVERIFY(writeBytes(path, before));
    // Plays the other program and tells whether it succeeded. Overwrite keeps the file itself and
    // changes its content; Rename and ReadOnly put a different file under the same name, so
    // noticing a change must work for both.
    auto otherProgram = [&] {
        if (change == Change::Delete)
            return QFile::remove(path);
        if (change == Change::Overwrite)
            return writeBytes(path, changed);
        // In the same folder, since a rename does not cross file systems; the name is gone
        // afterwards, so the listing at the end still holds one file.
        const QString fresh = dir.filePath("other.tmp");
        return writeBytes(fresh, changed) &&
               (change != Change::ReadOnly || QFile::setPermissions(fresh, readOnlyFile)) &&
               renameOver(fresh, path);
    };

    IniFile ini(path);
    const QList<QStringList> writes{{"Init", "A", "10"}, {"Init", "D", "40"}};
    for (qsizetype i = 0; i < writes.size(); ++i) {
        if (i == writesBeforeChange) {
            QCOMPARE(readBytes(path), seen);
            QVERIFY(otherProgram());
        }
        const bool saved = ini.writeString(writes[i][0], writes[i][1], writes[i][2]);
        // With two writes, i = 0 gives 1 < 2 and the save must succeed; i = 1 gives 2 < 2, and
        // lastSaved decides.
        QCOMPARE(saved, i + 1 < writes.size() || lastSaved);
    }

    QCOMPARE(readBytes(path), expected);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bmi.ini"});
    // The model follows the file, so later reads see the other program's values too.
    if (lastSaved) {
        // A key absent from both, such as C in the "deleted" row, gives "default" twice and so
        // agrees.
        const IniFile reread(path);
        for (const char *key : {"A", "B", "C", "D"})
            QCOMPARE(ini.readString("Init", key, "default"),
                     reread.readString("Init", key, "default"));
    }
}

BMI_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
