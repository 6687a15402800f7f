/*
 * Starts the program against a settings file that is damaged, of an unusual kind or out of reach,
 * and checks both the values it takes and what it leaves on disk. prepare sets up one fault and
 * lists the lines a rewrite must keep or drop; faultyFile then compares the folder with a snapshot
 * or inspects the rewritten file. The same faults are repeated with a screen that is too small,
 * where nothing may change. Two further tests replace the file between writes and kill a writing
 * process. The file name is relative, so init must enter the temporary folder first.
 */
#include "platform/inifile.h"
#include "platform/screen.h"
#include "platform/shutdownflag.h"
#include "testhelpers.h"
#include "u_bmi.h"
#include "u_start.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

// Ways in which the settings file can be damaged or out of reach at start-up.
enum class Fault {
    Missing,
    Empty,
    DamagedValues,
    ReadOnlyFile,
    OtherOwner,
    ReadOnlyFolder,
    ReadOnlyFolderWithoutFile,
    Directory,
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a start-up
    // that opened it that way would hang.
    Fifo,
    SymlinkToFile,
    Huge,
    NulAndInvalidUtf8,
    LoneCr,
    LoneLf,
    LongLines,
    Duplicates,
    ReplacedWhileStarting,
};

// Untouched does not mean that start-up fails: it still has to succeed, but without changing an
// entry in the folder.
enum class Outcome { Rewritten, Untouched };

// Relative on purpose: it resolves against the current folder, which init moves into the temporary
// one.
const QString Path = QStringLiteral("bmi.ini");
// The target name, a dot and six characters is how QSaveFile names its temporary file. The anchors
// make sure that a longer or different stray name does not match.
const QRegularExpression SaveFileTemp(QStringLiteral("^bmi\\.ini\\.[A-Za-z0-9]{6}$"));

// Keeps embedded NUL bytes, which QByteArray(const char *) would cut at.
template <std::size_t N> QByteArray bytes(const char (&text)[N])
{
    // N includes the terminating NUL of the literal, which is left out: "a\0b" has N = 4 and gives
    // three bytes.
    return QByteArray(text, qsizetype(N - 1));
}

// A file that cannot be opened gives a marker instead of an empty array, so it is not mistaken for
// an empty file. Without the text flag, line breaks arrive as stored.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

// The lines under every line break style the program may meet, without blank ones: the
// program's own layout decides where those go.
QList<QByteArray> anyLines(const QByteArray &content)
{
    QByteArray unified = content;
    // The pair is replaced first so that it counts as one break: "a\r\nb\rc" becomes the three
    // lines a, b and c.
    unified.replace("\r\n", "\n").replace('\r', '\n');
    QList<QByteArray> lines = unified.split('\n');
    // A null QByteArray equals an empty one, so this also drops the piece after the final line
    // break.
    lines.removeAll(QByteArray());
    return lines;
}

// Each entry below the working folder with its kind, mode and content, so that
// "left as it was" covers stray temporary files and changed permissions too.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString entry = QDir(folder).relativeFilePath(info.filePath()) +
                        QStringLiteral(" mode %1").arg(int(info.permissions()), 0, 16);
        // The link test has to come first, because isDir and isFile look through a link at its
        // target. A FIFO fails all three tests, so its content is not read, which could block.
        if (info.isSymLink())
            entry += QStringLiteral(" link to ") + info.symLinkTarget();
        else if (info.isDir())
            entry += QStringLiteral(" folder");
        else if (info.isFile())
            entry += QStringLiteral(" file ") +
                     QString::fromLatin1(readBytes(info.filePath()).toBase64());
        else
            entry += QStringLiteral(" other kind");
        entries << entry;
    }
    // Directory order is not defined, so two snapshots can be compared only once sorted.
    entries.sort();
    return entries;
}

// Walks the folder as snapshot does but keeps only the names, for cases where content may change
// and only stray entries matter.
QStringList names(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

constexpr auto ReadOnlyFileMode =
    QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
// The execute bits stay set, because without them even reading a file inside the folder would
// fail, and the fault would be a different one.
constexpr auto ReadOnlyFolderMode =
    ReadOnlyFileMode | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
constexpr auto OpenFolderMode = ReadOnlyFolderMode | QFileDevice::WriteOwner;

// Without a readable file the title follows the system language, so the expected text is computed
// at run time and the rows hold on German and other machines alike.
QString systemTitle()
{
    return QLocale::system().language() == QLocale::German ? QStringLiteral("Dein Body Mass Index")
                                                           : QStringLiteral("Your Body Mass Index");
}

// The title shows which language start-up read from the file: ENG leads to this text and DEU to
// the German one.
const QString English = QStringLiteral("Your Body Mass Index");
const QString German = QStringLiteral("Dein Body Mass Index");

// What a prepared folder holds and what a rewrite must keep of it.
struct Prepared {
    // Lines that must come back, in this order, in a rewritten file.
    QList<QByteArray> kept;
    // Lines that must be gone from a rewritten file.
    QList<QByteArray> gone;
    // Replaces the file just before the third write when not empty.
    QByteArray replacement;
    // Set when the current user lacks the right to create the fault; the tests then skip the row.
    bool impossible = false;
};

constexpr uint NobodyId = 65534;

// The parameters follow the order of the window column in faultyFile_data, so windowSection(640,
// 480, 10, 20) belongs to the row with {640, 480, 10, 20}.
QByteArray windowSection(int breit, int hoehe, int links, int oben)
{
    return QStringLiteral("[Init]\r\nFensterBreit=%1\r\nFensterHoehe=%2\r\nFensterLinks=%3\r\n"
                          "FensterOben=%4\r\n")
        .arg(breit)
        .arg(hoehe)
        .arg(links)
        .arg(oben)
        .toLatin1();
}

// The four window values differ, so two swapped keys would show. The comment and the foreign key
// are there to prove that a rewrite carries along what start-up does not use.
const QByteArray Healthy = "; kept comment\r\n" + windowSection(1, 2, 3, 4) +
                           "Other=kept\r\n\r\n[Language]\r\nLanguage=ENG\r\n";

// About 5 MB of sections, keys and comments around the window values.
QByteArray hugeContent()
{
    QByteArray content = "; a very large settings file\r\n" + windowSection(640, 480, 10, 20);
    // The size is checked only between sections. Each adds about 44 KB, so the loop ends after
    // roughly 120 of them, slightly above 5 MB.
    for (int section = 0; content.size() < 5 * 1024 * 1024; ++section) {
        content += "[Bulk " + QByteArray::number(section) + "]\r\n";
        for (int key = 0; key < 100; ++key) {
            const QByteArray n = QByteArray::number(key);
            content += "; note " + n + " of section " + QByteArray::number(section) + "\r\n";
            content += "Key" + n + "=value " + n + " " + QByteArray(400, 'v') + "\r\n";
        }
    }
    // The language comes last, so the German title appears only if the file was read to its end.
    return content + "[Language]\r\nLanguage=DEU\r\n";
}

// Puts the fault into the given folder. The cases that must stay untouched return an empty
// Prepared, because faultyFile compares snapshots for them and does not look at the line lists.
Prepared prepare(Fault fault, const QString &folder)
{
    const QString path = QDir(folder).filePath(Path);
    // A fault that cannot be set up would make its row pass for the wrong reason.
    auto must = [](bool done) {
        // qFatal ends the whole test program, not just the current row.
        if (!done)
            qFatal("cannot prepare the fault");
    };
    // Returns the content it wrote, so that a case can write the file and derive its expected
    // lines in one expression.
    auto write = [&](const QByteArray &content) {
        must(writeBytes(path, content));
        return content;
    };
    switch (fault) {
    case Fault::Missing:
        return {{"[Init]", "[Language]"}, {}, {}};
    case Fault::Empty:
        write({});
        // An existing but empty file gains no language section, unlike a missing one, for which
        // both sections are created. The matching row therefore expects an empty title.
        return {{"[Init]"}, {"[Language]"}, {}};
    case Fault::DamagedValues:
        // Three kinds of bad number: empty, letters only, and digits followed by a letter. Each is
        // taken as 0, so "12x" does not become 12, and the old lines have to disappear.
        write("; damaged\r\n[Init]\r\nFensterBreit=\r\nFensterHoehe=abc\r\nFensterLinks=12x\r\n"
              "Other=1\r\n[Language]\r\nLanguage=ENG\r\n");
        return {{"; damaged", "[Init]", "Other=1", "[Language]", "Language=ENG"},
                {"FensterBreit=", "FensterHoehe=abc", "FensterLinks=12x"},
                {}};
    case Fault::ReadOnlyFile:
        write(Healthy);
        must(QFile::setPermissions(path, ReadOnlyFileMode));
        return {};
    case Fault::OtherOwner:
        // Only root can give a file to another user; others skip this row.
        write(Healthy);
        // For a user without the privilege chown fails, which marks the row as impossible instead
        // of aborting the run.
        if (chown(QFile::encodeName(path).constData(), NobodyId, NobodyId) != 0)
            return {{}, {}, {}, true};
        return {anyLines(Healthy), {}, {}};
    case Fault::ReadOnlyFolder:
        write(Healthy);
        // The file has to be written first: once the folder is read-only, no new file can be
        // created in it by an ordinary user.
        must(QFile::setPermissions(folder, ReadOnlyFolderMode));
        return {};
    case Fault::ReadOnlyFolderWithoutFile:
        must(QFile::setPermissions(folder, ReadOnlyFolderMode));
        return {};
    case Fault::Directory:
        must(QDir(folder).mkdir(Path));
        return {};
    case Fault::Fifo:
        must(mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        return {};
    case Fault::SymlinkToFile: {
        const QString real = QDir(folder).filePath(QStringLiteral("real"));
        must(QDir().mkdir(real));
        must(writeBytes(real + QStringLiteral("/bmi.ini"), Healthy));
        // A relative target is resolved from the folder that holds the link, so it leads to the
        // file written just above.
        must(QFile::link(QStringLiteral("real/bmi.ini"), path));
        return {anyLines(Healthy), {}, {}};
    }
    case Fault::Huge:
        return {anyLines(write(hugeContent())), {}, {}};
    case Fault::NulAndInvalidUtf8:
        // An octal escape takes at most three digits, so "1\0002" is 1, a NUL and 2. The other odd
        // bytes are Latin-1 letters, a lead byte without its continuation and an encoded
        // surrogate, none of them valid UTF-8.
        write(bytes("; caf\xe9 with a NUL \0 inside\r\n[Init]\r\nFensterBreit=1\0002\r\n"
                    "FensterHoehe=\xff\xfe\r\nFensterLinks=7\r\nName=M\xfcller\0\r\n"
                    "[\xc3\x28]\r\nKey=\xed\xa0\x80\r\n[Language]\r\nLanguage=ENG\r\n"));
        // Only the entries that contain a NUL need bytes; a plain literal is enough for the rest.
        return {{bytes("; caf\xe9 with a NUL \0 inside"), "[Init]", "FensterLinks=7",
                 bytes("Name=M\xfcller\0"), "[\xc3\x28]", "Key=\xed\xa0\x80", "[Language]",
                 "Language=ENG"},
                {bytes("FensterBreit=1\0002"), "FensterHoehe=\xff\xfe"},
                {}};
    case Fault::LoneCr: {
        QByteArray content = Healthy;
        // Leaves no LF in the file at all, so a reader that splits only at LF would see one single
        // line.
        content.replace("\r\n", "\r");
        return {anyLines(write(content)), {}, {}};
    }
    case Fault::LoneLf: {
        QByteArray content = Healthy;
        content.replace("\r\n", "\n");
        // One CR LF among them, as an editor that keeps mixed endings leaves it.
        content.replace("Other=kept\n", "Other=kept\r\n");
        return {anyLines(write(content)), {}, {}};
    }
    case Fault::LongLines: {
        const QByteArray megabyte(1024 * 1024, 'x');
        const QByteArray comment = "; " + megabyte;
        const QByteArray key = "Long=" + megabyte;
        const QByteArray section = "[" + QByteArray(1024 * 1024, 'S') + "]";
        // The window value of 1 MB is no number and must be replaced, while the equally long
        // comment, key and section name have to survive whole.
        write(comment + "\r\n[Init]\r\nFensterBreit=300\r\nFensterHoehe=" + megabyte +
              "\r\nFensterLinks=1\r\nFensterOben=2\r\n" + key + "\r\n" + section +
              "\r\nA=1\r\n[Language]\r\nLanguage=ENG\r\n");
        return {{comment, "[Init]", "FensterBreit=300", "FensterLinks=1", "FensterOben=2", key,
                 section, "A=1", "[Language]", "Language=ENG"},
                {"FensterHoehe=" + megabyte},
                {}};
    }
    case Fault::Duplicates: {
        // FensterHoehe and FensterOben appear only in the later section, so start-up takes 0 for
        // both, while 5 and 8 come from the first. The rewrite still keeps each of these lines in
        // its place.
        const QByteArray content =
            "[Init]\r\nFensterBreit=5\r\nfensterbreit=6\r\nFensterLinks=8\r\n[Other]\r\nA=1\r\n"
            "[INIT]\r\nFensterHoehe=7\r\nFensterOben=9\r\n[Other]\r\nA=2\r\n"
            "[Language]\r\nLanguage=ENG\r\n[Language]\r\nLanguage=DEU\r\n";
        return {anyLines(write(content)), {}, {}};
    }
    case Fault::ReplacedWhileStarting: {
        write("; original\r\n" + windowSection(11, 12, 13, 14) + "[Language]\r\nLanguage=ENG\r\n");
        const QByteArray replacement = "; replaced by another program\r\n[Init]\r\n"
                                       "FensterBreit=99\r\nTheme=dark\r\n"
                                       "[Language]\r\nLanguage=DEU\r\n";
        // Start-up has read 11 to 14 before the swap, so its own width replaces the 99. The
        // language is read after it, which is why the row expects the German title although the
        // original says ENG.
        return {
            {"; replaced by another program", "[Init]", "Theme=dark", "[Language]", "Language=DEU"},
            {"; original", "FensterBreit=99"},
            replacement};
    }
    }
    // Not reached, as each enumerator returns inside the switch.
    return {};
}

// As an editor saves: a new file renamed over the old one.
void replaceFile(const QString &path, const QByteArray &content)
{
    // The new file lies in the same folder, so the rename stays within one file system and swaps
    // the two in a single step.
    const QString fresh = path + QStringLiteral(".new");
    if (!writeBytes(fresh, content) ||
        std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("cannot replace %s", qPrintable(path));
}

// Whether wanted appears in lines in this order, other lines in between.
bool inOrder(const QList<QByteArray> &lines, const QList<QByteArray> &wanted, QByteArray &missing)
{
    qsizetype at = 0;
    for (const QByteArray &line : wanted) {
        // The search resumes after the last match, so a line wanted twice must occur twice. With
        // the lines a, x, b the wanted a, b is found, but b, a fails at a.
        while (at < lines.size() && lines.at(at) != line)
            ++at;
        if (at == lines.size()) {
            // Shortened because some lines are 1 MB long and would flood the failure message.
            missing = line.left(80);
            return false;
        }
        ++at;
    }
    return true;
}

} // namespace

// Lets the enum travel as a test column. The macro has to stand at global scope, hence its place
// after the unnamed namespace.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Outcome)

class TestSettingsFaults : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void faultyFile_data();
    void faultyFile();
    void tooSmallScreenLeavesFile_data();
    void tooSmallScreenLeavesFile();
    void replacedBetweenWrites();
    void killedWriterLeavesWholeFile();

private:
    void installReplacement(const QByteArray &replacement);

    // Shared by the tone recorder and the dialog answerer, so it also shows the order in which
    // tones and messages came.
    Protokoll m_log;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_before;
};

// Resets the process-wide state that an earlier row may have left. Without fresh texts, the row
// that expects an empty title would see the previous one.
void TestSettingsFaults::init()
{
    Texte = TTexte{};
    m_log.clear();
    platform::ShutdownFlag::reset();
    // Start-up sees this size whatever the real display is; faultyFile expects the same numbers in
    // the globals and in the file.
    platform::Screen::overridePrimarySize(QSize(1280, 1024));
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folder->path()));
}

void TestSettingsFaults::cleanup()
{
    // A row that failed halfway returns before it removes its hook, so the hook is cleared here as
    // well. The current folder is left next, before the temporary one is deleted.
    platform::IniFile::setBeforeSaveHook(nullptr);
    QDir::setCurrent(m_before);
    platform::Screen::overridePrimarySize(std::nullopt);
    // Without the write bit a user other than root could not remove the folder.
    QFile::setPermissions(m_folder->path(), OpenFolderMode);
    m_folder.reset();
}

void TestSettingsFaults::installReplacement(const QByteArray &replacement)
{
    if (replacement.isEmpty())
        return;
    // The hook outlives this function, so the counter lives on the heap, and copies of the hook
    // share one count.
    auto saves = std::make_shared<int>(0);
    const QString path = QDir(m_folder->path()).filePath(Path);
    platform::IniFile::setBeforeSaveHook([saves, path, replacement] {
        // The first two saves pass, the swap happens just before the third, and later saves leave
        // the file alone.
        if (++*saves == 3)
            replaceFile(path, replacement);
    });
}

void TestSettingsFaults::faultyFile_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Outcome>("outcome");
    // FensterBreit, FensterHoehe, FensterLinks, FensterOben as start-up takes them.
    QTest::addColumn<QList<int>>("window");
    QTest::addColumn<QString>("title");

    // What start-up takes for a value that is absent or unreadable.
    const QList<int> zero{0, 0, 0, 0};
    const QList<int> healthy{1, 2, 3, 4};
    using enum Fault;
    using enum Outcome;
    QTest::newRow("missing file") << Missing << Rewritten << zero << systemTitle();
    QTest::newRow("empty file") << Empty << Rewritten << zero << QString();
    QTest::newRow("empty and non-numeric values") << DamagedValues << Rewritten << zero << English;
    QTest::newRow("read-only file") << ReadOnlyFile << Untouched << healthy << English;
    QTest::newRow("file of another user") << OtherOwner << Rewritten << healthy << English;
    QTest::newRow("read-only folder") << ReadOnlyFolder << Untouched << healthy << English;
    QTest::newRow("read-only folder, no file")
        << ReadOnlyFolderWithoutFile << Untouched << zero << systemTitle();
    QTest::newRow("directory named bmi.ini") << Directory << Untouched << zero << systemTitle();
    QTest::newRow("FIFO named bmi.ini") << Fifo << Untouched << zero << systemTitle();
    QTest::newRow("symbolic link to a file") << SymlinkToFile << Rewritten << healthy << English;
    QTest::newRow("5 MB of keys and comments")
        << Huge << Rewritten << QList<int>{640, 480, 10, 20} << German;
    QTest::newRow("NUL bytes and invalid UTF-8")
        << NulAndInvalidUtf8 << Rewritten << QList<int>{0, 0, 7, 0} << English;
    QTest::newRow("lone CR line ends") << LoneCr << Rewritten << healthy << English;
    QTest::newRow("lone LF line ends") << LoneLf << Rewritten << healthy << English;
    QTest::newRow("1 MB lines") << LongLines << Rewritten << QList<int>{300, 0, 1, 2} << English;
    // Only the first section and key of a name count; the rest is carried along.
    QTest::newRow("duplicate sections and keys")
        << Duplicates << Rewritten << QList<int>{5, 0, 8, 0} << English;
    // The other program's file wins, with start-up's own values on top.
    QTest::newRow("file replaced while starting")
        << ReplacedWhileStarting << Rewritten << QList<int>{11, 12, 13, 14} << German;
}

// The state of the folder is recorded after prepare and before start-up, so the fault itself
// counts as the starting point and only start-up's effects show.
void TestSettingsFaults::faultyFile()
{
    QFETCH(Fault, fault);
    QFETCH(Outcome, outcome);
    QFETCH(QList<int>, window);
    QFETCH(QString, title);
    const QString folder = m_folder->path();
    const Prepared prepared = prepare(fault, folder);
    if (prepared.impossible)
        QSKIP("needs root");
    const QStringList before = snapshot(folder);
    const QStringList namesBefore = names(folder);
    // QFileInfo reads lazily, so the values are taken now, before start-up replaces the file.
    const QFileInfo fileBefore(Path);
    const bool existed = fileBefore.exists();
    const uint ownerBefore = fileBefore.ownerId();
    const uint groupBefore = fileBefore.groupId();
    const QFileDevice::Permissions permissionsBefore = fileBefore.permissions();
    installReplacement(prepared.replacement);
    RecordingTone tone(m_log);
    DialogAnswerer answerer(m_log);

    QVERIFY(Programm_Start());

    platform::IniFile::setBeforeSaveHook(nullptr);
    QCOMPARE(m_log, Protokoll{}); // no tone, no message
    QCOMPARE((QList<int>{Fenster_Breit, Fenster_Hoehe, Fenster_Links, Fenster_Oben}), window);
    QCOMPARE(Bildschirm_Breite, 1280);
    QCOMPARE(Bildschirm_Hoehe, 1024);
    QCOMPARE(Texte.Txt_Titel, title);

    // Shown before the files are examined, so the window must open even with sizes of 0, and a
    // write caused by showing it would be noticed too.
    TF_RazaZAZ mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QVERIFY(mainWindow.isVisible());

    if (outcome == Outcome::Untouched) {
        QCOMPARE(snapshot(folder), before);
        return;
    }

    // Nothing but the file itself may be new: no temporary file left behind.
    QStringList expectedNames = namesBefore;
    // Only a missing file may add a name, namely its own.
    if (!expectedNames.contains(Path))
        expectedNames << Path;
    expectedNames.sort();
    QCOMPARE(names(folder), expectedNames);
    if (fault == Fault::SymlinkToFile)
        QVERIFY(QFileInfo(Path).isSymLink());
    // The replacement must not take the file away from its owner or change who may use it.
    const QFileInfo fileAfter(Path);
    // For a link QFileInfo reports the target, so the owner and mode compared here are those of
    // the real file.
    if (existed) {
        QCOMPARE(fileAfter.ownerId(), ownerBefore);
        QCOMPARE(fileAfter.groupId(), groupBefore);
        QCOMPARE(fileAfter.permissions(), permissionsBefore);
    } else {
        // testFlags asks for both bits together: a new file must be readable and writable for its
        // owner.
        QVERIFY(
            fileAfter.permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    const QByteArray content = readBytes(Path);
    QVERIFY(content.endsWith("\r\n"));
    // If there are as many CR as pairs and as many LF as pairs, no break stands alone. "a\r\nb\n"
    // has two LF but one pair and fails.
    QCOMPARE(content.count('\r'), content.count("\r\n"));
    QCOMPARE(content.count('\n'), content.count("\r\n"));
    const QList<QByteArray> lines = anyLines(content);
    QByteArray missing;
    QVERIFY2(inOrder(lines, prepared.kept, missing), missing.constData());
    for (const QByteArray &line : prepared.gone)
        QVERIFY2(!lines.contains(line), line.left(80).constData());

    // A new object reads from disk, so the check does not depend on what start-up held in memory.
    // The default "absent" tells a key that was never written from one holding 0.
    const platform::IniFile reread(Path);
    const QString init = QStringLiteral("Init");
    const QStringList keys{"FensterBreit", "FensterHoehe", "FensterLinks", "FensterOben"};
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(reread.readString(init, keys.at(i), "absent"), QString::number(window.at(i)));
    QCOMPARE(reread.readString(init, "ScreenHeight", "absent"), "1024");
    QCOMPARE(reread.readString(init, "ScreenWidth", "absent"), "1280");
}

// Reuses the same rows; the columns for outcome, window and title are simply not fetched.
void TestSettingsFaults::tooSmallScreenLeavesFile_data()
{
    faultyFile_data();
}

void TestSettingsFaults::tooSmallScreenLeavesFile()
{
    QFETCH(Fault, fault);
    const QString folder = m_folder->path();
    const Prepared prepared = prepare(fault, folder);
    if (prepared.impossible)
        QSKIP("needs root");
    const QStringList before = snapshot(folder);
    installReplacement(prepared.replacement);
    // Replaces the size set by init. The width is one below the required 900 and the height is
    // ample, so the width alone must stop start-up.
    platform::Screen::overridePrimarySize(QSize(899, 1080));
    RecordingTone tone(m_log);
    DialogAnswerer answerer(m_log);

    QVERIFY(!Programm_Start());

    QCOMPARE(m_log,
             (Protokoll{"tone 880", "message Die Bildschirmauflösung muss mindestens "
                                    "betragen:\n900 x 500\nKlicke zum Beeden des Programms"}));
    // Holds for the replacement row too: had start-up reached a third save, the hook would have
    // changed the folder.
    QCOMPARE(snapshot(folder), before);
}

// One object writes, another program swaps the file, and the same object writes again. The second
// write must merge into the new file instead of restoring the old one.
void TestSettingsFaults::replacedBetweenWrites()
{
    writeBytes(Path, "; first\r\n[Init]\r\nA=1\r\nB=2\r\n");
    platform::IniFile ini(Path);
    QVERIFY(ini.writeString("Init", "A", "10"));
    QCOMPARE(readBytes(Path), "; first\r\n[Init]\r\nA=10\r\nB=2\r\n");

    replaceFile(Path, "; second\r\n[Init]\r\nB=20\r\nC=30\r\n");
    QVERIFY(ini.writeString("Init", "D", "40"));

    // The other program's B and C stay; A and D are this object's writes.
    QCOMPARE(readBytes(Path), "; second\r\n[Init]\r\nB=20\r\nC=30\r\nA=10\r\nD=40\r\n");
    // Reading through the same object now gives the other program's values as well.
    QCOMPARE(ini.readString("Init", "B", "absent"), "20");
    QCOMPARE(ini.readString("Init", "C", "absent"), "30");
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{Path});
}

void TestSettingsFaults::killedWriterLeavesWholeFile()
{
    // Long values make each write take a while, so that kills land inside writes.
    const qsizetype length = 200'000;
    // Must give the exact bytes the writer process produces, since the files are compared whole.
    // The two contents differ only in the fill letter, so a mixture matches neither.
    auto contentWith = [&](char fill) {
        return "; written by iniwriter\r\n[Data]\r\nPayload=" + QByteArray(length, fill) + "\r\n";
    };
    const QByteArray first = contentWith('A');
    const QByteArray second = contentWith('B');
    QVERIFY(writeBytes(Path, first));

    // A fixed seed repeats the sequence of delays, though not the exact moment at which each kill
    // strikes.
    const quint32 seed = qEnvironmentVariableIsSet("BMI_KILL_SEED")
                             ? quint32(qEnvironmentVariableIntValue("BMI_KILL_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("kill delays from seed %u (set BMI_KILL_SEED to repeat)", seed);
    QRandomGenerator random(seed);

    QElapsedTimer total;
    total.start();
    int runs = 0;
    int sawFirst = 0;
    QStringList leftovers;
    // Bounded by count and by time, so that a slow sanitizer build still ends soon.
    for (; runs < 200 && total.elapsed() < 60'000; ++runs) {
        QProcess writer;
        writer.setWorkingDirectory(m_folder->path());
        writer.start(QStringLiteral(INIWRITER), {QString::number(length)});
        QVERIFY2(writer.waitForStarted(10'000), qPrintable(writer.errorString()));
        // Waits for the writer's first output, so that the kill does not simply hit a process that
        // is still loading.
        QVERIFY(writer.waitForReadyRead(10'000));
        // The delay is 0 to 20 ms, as the upper bound is excluded.
        QTest::qSleep(int(random.bounded(21)));
        writer.kill();
        QVERIFY(writer.waitForFinished(10'000));
        // Confirms that the kill ended the process; a writer that had finished by itself would
        // prove nothing.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        const QByteArray now = readBytes(Path);
        QVERIFY2(
            now == first || now == second,
            qPrintable(
                QStringLiteral("run %1: %2 bytes of neither content").arg(runs).arg(now.size())));
        // The comparison adds 1 when true. The file is not reset between runs, so each run starts
        // from what the last one left.
        sawFirst += now == first;
        // A kill between QSaveFile naming its file and renaming it leaves that file behind;
        // nothing else may appear.
        const QStringList present =
            QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : present) {
            // Leftovers stay in the folder from run to run, so names already recorded are passed
            // over and each is counted once.
            if (name == Path || leftovers.contains(name))
                continue;
            QVERIFY2(SaveFileTemp.match(name).hasMatch(), qPrintable(name));
            leftovers << name;
        }
    }
    qInfo("%d kills in %lld ms; %d left the first content, %d the second; %lld temporary files "
          "left behind: %s",
          runs, qlonglong(total.elapsed()), sawFirst, runs - sawFirst, qlonglong(leftovers.size()),
          qPrintable(leftovers.join(u' ')));
    // Guards against a loop that never ran and so checked nothing.
    QVERIFY(runs > 0);
}

BMI_TEST_MAIN(TestSettingsFaults)
#include "tst_settingsfaults.moc"
