// The program as a Windows user meets it: a file the user has hidden stays hidden, a file that
// another program holds open loses nothing, message boxes belong to the main window (no taskbar
// button of their own), and the first start speaks the desktop's display language.
#include "testhelpers.h"

#include <QFile>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray einstellungen = "[Init]\r\nFensterBreit=417\r\n[Language]\r\nLanguage=ENG\r\n";

std::wstring pfad(const QString &name)
{
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(name)).toStdWString();
}

bool anlegen(const QString &name, const QByteArray &inhalt)
{
    QFile datei(name);
    return datei.open(QIODevice::WriteOnly) && datei.write(inhalt) == inhalt.size();
}

QByteArray inhalt(const QString &name)
{
    QFile datei(name);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestWindowsUser : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void versteckteDateiBleibtVersteckt();
    void gesperrteDateiVerliertNichts();
    void meldungGehoertZumHauptfenster();
    void ersterStartSprichtDieAnzeigesprache();

private:
    std::unique_ptr<WorkingFolder> m_ordner;
    Protokoll m_log;
};

void TestWindowsUser::init()
{
    resetProgramState();
    m_log.clear();
    m_ordner = std::make_unique<WorkingFolder>();
    QVERIFY(m_ordner->ready());
}

void TestWindowsUser::cleanup()
{
    m_ordner.reset();
}

void TestWindowsUser::versteckteDateiBleibtVersteckt()
{
    QVERIFY(anlegen(u"bmi.ini"_s, einstellungen));
    QVERIFY(SetFileAttributesW(pfad(u"bmi.ini"_s).c_str(), FILE_ATTRIBUTE_HIDDEN));

    QVERIFY(Programm_Start());

    const DWORD attribute = GetFileAttributesW(pfad(u"bmi.ini"_s).c_str());
    QVERIFY(attribute != INVALID_FILE_ATTRIBUTES);
    QVERIFY2(attribute & FILE_ATTRIBUTE_HIDDEN, "the rewritten file must stay hidden");
    QCOMPARE(Fenster_Breit, 417);
}

void TestWindowsUser::gesperrteDateiVerliertNichts()
{
    QVERIFY(anlegen(u"bmi.ini"_s, einstellungen));
    // Another program holds it open and shares it with no one.
    const HANDLE gesperrt = CreateFileW(pfad(u"bmi.ini"_s).c_str(), GENERIC_READ, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(gesperrt != INVALID_HANDLE_VALUE);
    DialogAnswerer antwort(m_log);

    Programm_Start();
    CloseHandle(gesperrt);

    QVERIFY2(!m_log.isEmpty(), "the user is told that bmi.ini cannot be read");
    QCOMPARE(inhalt(u"bmi.ini"_s), einstellungen);
}

void TestWindowsUser::meldungGehoertZumHauptfenster()
{
    MainWindowDriver fenster;
    fenster.show();
    const auto hauptfenster = reinterpret_cast<HWND>(fenster.window()->winId());
    fenster.enter({u"80"_s, u"99"_s, u"30"_s, u"m"_s});

    HWND besitzer = nullptr;
    LONG_PTR erweitert = 0;
    bool beantwortet = false;
    QTimer warten;
    connect(&warten, &QTimer::timeout, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        // Answered only once it is active and has the keyboard, as the user meets it.
        if (!box || !box->isActiveWindow() || !QApplication::focusWidget() ||
            QApplication::focusWidget()->window() != box)
            return;
        warten.stop();
        const auto handle = reinterpret_cast<HWND>(box->winId());
        besitzer = GetWindow(handle, GW_OWNER);
        erweitert = GetWindowLongPtrW(handle, GWL_EXSTYLE);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        beantwortet = true;
    });
    warten.start(10);

    QTest::mouseClick(fenster.child<QPushButton>("Btn_BMIBerechnen"), Qt::LeftButton);

    QTRY_VERIFY2_WITH_TIMEOUT(beantwortet, "no message box for the refused height", 10000);
    QCOMPARE(besitzer, hauptfenster);
    QVERIFY2(!(erweitert & WS_EX_APPWINDOW), "a taskbar button of its own");
}

void TestWindowsUser::ersterStartSprichtDieAnzeigesprache()
{
    // ctest runs this with a German display language and English number formats.
    QVERIFY(Programm_Start());

    QCOMPARE(Sprache, u"DEU"_s);
}

BMI_TEST_MAIN(TestWindowsUser)
#include "tst_windowsuser.moc"
