#include "platform/inifile.h"
#include "platform/screen.h"
#include "testhelpers.h"
#include "u_bmi.h"
#include "u_start.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSize>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString Path = QStringLiteral("bmi.ini");
const QRegularExpression SaveFileTemp(QStringLiteral("^bmi\\.ini\\.[A-Za-z0-9]{6}$"));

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
    unified.replace("\r\n", "\n").replace('\r', '\n');
    QList<QByteArray> lines = unified.split('\n');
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
    entries.sort();
    return entries;
}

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
constexpr auto ReadOnlyFolderMode =
    ReadOnlyFileMode | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
constexpr auto OpenFolderMode = ReadOnlyFolderMode | QFileDevice::WriteOwner;

// The desktop's language too (see tests/CMakeLists.txt), which a file without one gets.
const QString English = QStringLiteral("Your Body Mass Index");
const QString German = QStringLiteral("Dein Body Mass Index");

constexpr uint NobodyId = 65534;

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

// About 5 MB of sections, keys and comments around the window values.
QByteArray hugeContent()
{
    QByteArray content = "; a very large settings file\r\n" + windowSection(640, 480, 10, 20);
    for (int section = 0; content.size() < 5 * 1024 * 1024; ++section) {
        content += "[Bulk " + QByteArray::number(section) + "]\r\n";
        for (int key = 0; key < 100; ++key) {
            const QByteArray n = QByteArray::number(key);
            content += "; note " + n + " of section " + QByteArray::number(section) + "\r\n";
            content += "Key" + n + "=value " + n + " " + QByteArray(400, 'v') + "\r\n";
        }
    }
    return content + "[Language]\r\nLanguage=DEU\r\n";
}

// A settings file under tests/data/settings/.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(SETTINGS_FIXTURES_DIR "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// A settings file as a fault leaves it at start-up, and what a rewrite must make of it.
struct Setup {
    // Written to bmi.ini first, if any.
    std::optional<QByteArray> content = {};
    // Then changes the folder as the fault needs; false when this system cannot (the row is
    // skipped).
    std::function<bool(const QString &folder)> arrange = {};
    // Replaces the file just before start-up writes FensterHoehe when not null: after it has
    // read the window values, between its writes.
    QByteArray replacement = {};
    // Lines that must be gone from a rewritten file.
    QList<QByteArray> gone = {};
    // Lines that must come back, in this order; by default those of the file start-up last
    // read (the replacement if any) without the gone ones.
    std::optional<QList<QByteArray>> kept = {};
    // Start-up runs as the user nobody, in a folder of his, on a file that stays root's.
    bool asNobody = false;
};

// A fault that cannot be set up would make its row pass for the wrong reason.
bool must(bool done)
{
    if (!done)
        qFatal("cannot prepare the fault");
    return true;
}

QString fileIn(const QString &folder)
{
    return QDir(folder).filePath(Path);
}

bool readOnlyFile(const QString &folder)
{
    return must(QFile::setPermissions(fileIn(folder), ReadOnlyFileMode));
}

bool readOnlyFolder(const QString &folder)
{
    return must(QFile::setPermissions(folder, ReadOnlyFolderMode));
}

// Only root can give a file to another user; for others the row is skipped.
bool otherOwner(const QString &folder)
{
    return chown(QFile::encodeName(fileIn(folder)).constData(), NobodyId, NobodyId) == 0;
}

bool unusualMode(const QString &folder)
{
    return must(::chmod(QFile::encodeName(fileIn(folder)).constData(), 0600) == 0);
}

// The user's folder holds a file of another user (root's), with MODE.
bool othersFileWithMode(const QString &folder, mode_t mode)
{
    if (::geteuid() != 0)
        return false;
    return must(::chown(QFile::encodeName(folder).constData(), NobodyId, NobodyId) == 0 &&
                ::chmod(QFile::encodeName(fileIn(folder)).constData(), mode) == 0);
}

bool othersPrivateFile(const QString &folder)
{
    return othersFileWithMode(folder, 0600);
}

// Writable for the user, but he may not give a new file back to its owner.
bool othersOpenFile(const QString &folder)
{
    return othersFileWithMode(folder, 0666);
}

// While it lives, the process acts as the user nobody (its effective ids), if told to.
class ActingAsNobody {
public:
    explicit ActingAsNobody(bool active)
        : m_active(active)
    {
        if (m_active && (::setegid(NobodyId) != 0 || ::seteuid(NobodyId) != 0))
            qFatal("cannot act as nobody");
    }
    ~ActingAsNobody()
    {
        if (m_active && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot become root again");
    }
    ActingAsNobody(const ActingAsNobody &) = delete;
    ActingAsNobody &operator=(const ActingAsNobody &) = delete;

private:
    bool m_active;
};

bool directory(const QString &folder)
{
    return must(QDir(folder).mkdir(Path));
}

bool fifo(const QString &folder)
{
    return must(mkfifo(QFile::encodeName(fileIn(folder)).constData(), 0644) == 0);
}

// Moves the file into a subfolder and links to it.
bool symlinkToFile(const QString &folder)
{
    QDir dir(folder);
    return must(dir.mkdir(u"real"_s) && dir.rename(Path, u"real/bmi.ini"_s) &&
                QFile::link(u"real/bmi.ini"_s, fileIn(folder)));
}

// Lines of about 1 MB in a comment, a key, a section name and a window value.
QByteArray longLines()
{
    const QByteArray megabyte(1024 * 1024, 'x');
    return "; " + megabyte + "\r\n[Init]\r\nFensterBreit=300\r\nFensterHoehe=" + megabyte +
           "\r\nFensterLinks=1\r\nFensterOben=2\r\nLong=" + megabyte + "\r\n[" +
           QByteArray(1024 * 1024, 'S') + "]\r\nA=1\r\n[Language]\r\nLanguage=ENG\r\n";
}

// As an editor saves: a new file renamed over the old one.
void replaceFile(const QString &path, const QByteArray &content)
{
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
        while (at < lines.size() && lines.at(at) != line)
            ++at;
        if (at == lines.size()) {
            missing = line.left(80);
            return false;
        }
        ++at;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestSettingsFaults : public ProgramFixture {
    Q_OBJECT

protected:
    // Start-up chooses the texts itself, and a file without a language chooses none.
    Textwahl texte() const override { return Textwahl::OhneTexte; }
    void prepare() override;
    void tidyUp() override;

private slots:
    void leftUntouched_data();
    void leftUntouched();
    void rewrittenCorrectly_data();
    void rewrittenCorrectly();
    void tooSmallScreenLeavesFile_data();
    void tooSmallScreenLeavesFile();
    void killedWriterLeavesWholeFile();

private:
    static void addColumns();
    static void untouchedRows();
    static void rewrittenRows();
    bool arrange(const Setup &setup);
    void startQuietly(const QList<int> &window, const QString &title, bool asNobody);

    Protokoll m_log;
    std::unique_ptr<WorkingFolder> m_folder;
    // Whether the file has been replaced, for a row that replaces it.
    std::shared_ptr<bool> m_replaced;
};

void TestSettingsFaults::prepare()
{
    m_log.clear();
    platform::Screen::overridePrimarySize(QSize(1280, 1024));
    m_replaced.reset();
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->ready());
}

void TestSettingsFaults::tidyUp()
{
    // Without the write bit a user other than root could not remove the folder.
    QFile::setPermissions(m_folder->path(), OpenFolderMode);
    m_folder.reset();
}

// Puts the fault into the working folder; false when this system cannot.
bool TestSettingsFaults::arrange(const Setup &setup)
{
    const QString folder = m_folder->path();
    if (setup.content)
        must(writeBytes(fileIn(folder), *setup.content));
    if (setup.arrange && !setup.arrange(folder))
        return false;
    if (!setup.replacement.isNull()) {
        m_replaced = std::make_shared<bool>(false);
        platform::IniFile::setBeforeSaveHook([replaced = m_replaced, path = fileIn(folder),
                                              replacement = setup.replacement](const QString &key) {
            if (key == u"FensterHoehe" && !std::exchange(*replaced, true))
                replaceFile(path, replacement);
        });
    }
    return true;
}

// Whatever became of the file, start-up goes on without a tone or a message, takes the window
// values and texts it could read, and the main window shows.
void TestSettingsFaults::startQuietly(const QList<int> &window, const QString &title, bool asNobody)
{
    RecordingTone tone(m_log);
    DialogAnswerer answerer(m_log);

    bool started = false;
    {
        const ActingAsNobody user(asNobody);
        started = Programm_Start();
    }
    QVERIFY(started);

    if (m_replaced)
        QVERIFY2(*m_replaced, "start-up never wrote FensterHoehe, before which the file changes");
    QCOMPARE(m_log, Protokoll{});
    QCOMPARE((QList<int>{Startwerte.Fenster_Breit, Startwerte.Fenster_Hoehe,
                         Startwerte.Fenster_Links, Startwerte.Fenster_Oben}),
             window);
    QCOMPARE(Bildschirm_Breite, 1280);
    QCOMPARE(Bildschirm_Hoehe, 1024);
    QCOMPARE(Texte.Txt_Titel, title);

    TF_RazaZAZ mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QVERIFY(mainWindow.isVisible());
}

void TestSettingsFaults::addColumns()
{
    QTest::addColumn<Setup>("setup");
    // FensterBreit, FensterHoehe, FensterLinks, FensterOben as start-up takes them.
    QTest::addColumn<QList<int>>("window");
    QTest::addColumn<QString>("title");
}

// Faults that leave start-up nothing it may write.
void TestSettingsFaults::untouchedRows()
{
    const QByteArray healthy = fixture("healthy.ini");
    const QList<int> zero{0, 0, 0, 0};
    const QList<int> read{1, 2, 3, 4};
    QTest::newRow("read-only file")
        << Setup{.content = healthy, .arrange = readOnlyFile} << read << English;
    QTest::newRow("read-only folder")
        << Setup{.content = healthy, .arrange = readOnlyFolder} << read << English;
    QTest::newRow("read-only folder, no file")
        << Setup{.arrange = readOnlyFolder} << zero << English;
    QTest::newRow("directory named bmi.ini") << Setup{.arrange = directory} << zero << English;
    QTest::newRow("FIFO named bmi.ini") << Setup{.arrange = fifo} << zero << English;
    // Read as if it held no language; nothing written, nothing lost.
    QTest::newRow("another user's file, mode 600")
        << Setup{.content = healthy, .arrange = othersPrivateFile, .asNobody = true} << zero
        << English;
    // The new file could not be given back to its owner.
    QTest::newRow("another user's file, writable for all")
        << Setup{.content = healthy, .arrange = othersOpenFile, .asNobody = true} << read
        << English;
}

// Faults that start-up writes its way through.
void TestSettingsFaults::rewrittenRows()
{
    const QByteArray healthy = fixture("healthy.ini");
    const QList<int> zero{0, 0, 0, 0};
    const QList<int> read{1, 2, 3, 4};
    QTest::newRow("missing file") << Setup{.kept = QList<QByteArray>{"[Init]", "[Language]"}}
                                  << zero << English;
    QTest::newRow("empty file") << Setup{.content = ""_ba,
                                         .kept = QList<QByteArray>{"[Init]", "[Language]",
                                                                   "Language=ENG"}}
                                << zero << English;
    QTest::newRow("empty and non-numeric values")
        << Setup{.content = fixture("damaged.ini"),
                 .gone = {"FensterBreit=", "FensterHoehe=abc", "FensterLinks=12x"}}
        << zero << English;
    QTest::newRow("file of another user")
        << Setup{.content = healthy, .arrange = otherOwner} << read << English;
    QTest::newRow("mode 600") << Setup{.content = healthy, .arrange = unusualMode} << read
                              << English;
    QTest::newRow("symbolic link to a file")
        << Setup{.content = healthy, .arrange = symlinkToFile} << read << English;
    QTest::newRow("5 MB of keys and comments")
        << Setup{.content = hugeContent()} << QList<int>{640, 480, 10, 20} << German;
    QTest::newRow("NUL bytes and invalid UTF-8")
        << Setup{.content = fixture("bytes.ini"),
                 .gone = {"FensterBreit=1\0002"_ba, "FensterHoehe=\xff\xfe"_ba}}
        << QList<int>{0, 0, 7, 0} << English;
    QTest::newRow("lone CR line ends")
        << Setup{.content = fixture("lonecr.ini")} << read << English;
    QTest::newRow("lone LF line ends")
        << Setup{.content = fixture("lonelf.ini")} << read << English;
    QTest::newRow("1 MB lines") << Setup{.content = longLines(),
                                         .gone = {"FensterHoehe=" + QByteArray(1024 * 1024, 'x')}}
                                << QList<int>{300, 0, 1, 2} << English;
    // Only the first section and key of a name count; the rest is carried along.
    QTest::newRow("duplicate sections and keys")
        << Setup{.content = fixture("duplicates.ini")} << QList<int>{5, 0, 8, 0} << English;
    // The other program's file wins, with start-up's own values on top.
    QTest::newRow("file replaced while starting")
        << Setup{.content = fixture("original.ini"),
                 .replacement = fixture("replacement.ini"),
                 .gone = {"; original", "FensterBreit=99"}}
        << QList<int>{11, 12, 13, 14} << German;
}

void TestSettingsFaults::leftUntouched_data()
{
    addColumns();
    untouchedRows();
}

void TestSettingsFaults::leftUntouched()
{
    QFETCH(Setup, setup);
    QFETCH(QList<int>, window);
    QFETCH(QString, title);
    if (!arrange(setup))
        QSKIP("needs root");
    const QStringList before = snapshot(m_folder->path());

    startQuietly(window, title, setup.asNobody);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(snapshot(m_folder->path()), before);
}

void TestSettingsFaults::rewrittenCorrectly_data()
{
    addColumns();
    rewrittenRows();
}

void TestSettingsFaults::rewrittenCorrectly()
{
    QFETCH(Setup, setup);
    QFETCH(QList<int>, window);
    QFETCH(QString, title);
    const QString folder = m_folder->path();
    if (!arrange(setup))
        QSKIP("needs root");
    const QStringList namesBefore = names(folder);
    // QFileInfo reads lazily, so the values are taken now, before start-up replaces the file.
    const QFileInfo fileBefore(Path);
    const bool existed = fileBefore.exists();
    const bool wasLink = fileBefore.isSymLink();
    const uint ownerBefore = fileBefore.ownerId();
    const uint groupBefore = fileBefore.groupId();
    const QFileDevice::Permissions permissionsBefore = fileBefore.permissions();

    startQuietly(window, title, setup.asNobody);
    if (QTest::currentTestFailed())
        return;

    // Nothing but the file itself may be new: no temporary file left behind.
    QStringList expectedNames = namesBefore;
    if (!expectedNames.contains(Path))
        expectedNames << Path;
    expectedNames.sort();
    QCOMPARE(names(folder), expectedNames);
    QCOMPARE(QFileInfo(Path).isSymLink(), wasLink);
    // The replacement must not take the file away from its owner or change who may use it.
    const QFileInfo fileAfter(Path);
    if (existed) {
        QCOMPARE(fileAfter.ownerId(), ownerBefore);
        QCOMPARE(fileAfter.groupId(), groupBefore);
        QCOMPARE(fileAfter.permissions(), permissionsBefore);
    } else {
        QVERIFY(
            fileAfter.permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    const QByteArray content = readBytes(Path);
    QVERIFY(content.endsWith("\r\n"));
    QCOMPARE(content.count('\r'), content.count("\r\n"));
    QCOMPARE(content.count('\n'), content.count("\r\n"));
    const QList<QByteArray> lines = anyLines(content);
    QList<QByteArray> kept = setup.kept.value_or(anyLines(
        setup.replacement.isNull() ? setup.content.value_or(QByteArray()) : setup.replacement));
    for (const QByteArray &line : setup.gone)
        kept.removeAll(line);
    QByteArray missing;
    QVERIFY2(inOrder(lines, kept, missing), missing.constData());
    for (const QByteArray &line : setup.gone)
        QVERIFY2(!lines.contains(line), line.left(80).constData());

    const platform::IniFile reread(Path);
    const QString init = QStringLiteral("Init");
    const QStringList keys{"FensterBreit", "FensterHoehe", "FensterLinks", "FensterOben"};
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(reread.readString(init, keys.at(i), "absent"), QString::number(window.at(i)));
    QCOMPARE(reread.readString(init, "ScreenHeight", "absent"), "1024");
    QCOMPARE(reread.readString(init, "ScreenWidth", "absent"), "1280");
}

void TestSettingsFaults::tooSmallScreenLeavesFile_data()
{
    addColumns();
    untouchedRows();
    rewrittenRows();
}

void TestSettingsFaults::tooSmallScreenLeavesFile()
{
    QFETCH(Setup, setup);
    if (!arrange(setup))
        QSKIP("needs root");
    const QStringList before = snapshot(m_folder->path());
    platform::Screen::overridePrimarySize(QSize(899, 1080));
    RecordingTone tone(m_log);
    DialogAnswerer answerer(m_log);

    QVERIFY(!Programm_Start());

    QCOMPARE(m_log, (Protokoll{"tone 880 Hz 250 ms",
                               "message Die Bildschirmauflösung muss mindestens "
                               "betragen:\n900 x 500\nKlicke zum Beeden des Programms"}));
    QCOMPARE(snapshot(m_folder->path()), before);
}

void TestSettingsFaults::killedWriterLeavesWholeFile()
{
    // Long values make each write take a while, so that kills land inside writes.
    const qsizetype length = 200'000;
    auto contentWith = [&](char fill) {
        return "; written by iniwriter\r\n[Data]\r\nPayload=" + QByteArray(length, fill) + "\r\n";
    };
    const QByteArray first = contentWith('A');
    const QByteArray second = contentWith('B');
    QVERIFY(writeBytes(Path, first));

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
        QVERIFY(writer.waitForReadyRead(10'000));
        QTest::qSleep(int(random.bounded(21)));
        writer.kill();
        QVERIFY(writer.waitForFinished(10'000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        const QByteArray now = readBytes(Path);
        QVERIFY2(
            now == first || now == second,
            qPrintable(
                QStringLiteral("run %1: %2 bytes of neither content").arg(runs).arg(now.size())));
        sawFirst += now == first;
        // A kill between QSaveFile naming its file and renaming it leaves that file behind;
        // nothing else may appear.
        const QStringList present =
            QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : present) {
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
    QVERIFY(runs > 0);
}

BMI_TEST_MAIN(TestSettingsFaults)
#include "tst_settingsfaults.moc"
