// Start-up against a settings file as Windows users meet it: hidden, held open by another
// program that shares it with no one, or in a folder whose path comes close to MAX_PATH.
#include "platform/screen.h"
#include "testhelpers.h"
#include "u_start.h"

#include <QDir>
#include <QFile>
#include <QSize>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

const QString Pfad = u"bmi.ini"_s;
// Without the screen size, so that start-up must rewrite it.
const QByteArray Inhalt = "[Init]\r\nFensterBreit=1\r\n\r\n[Language]\r\nLanguage=DEU\r\n";

QByteArray lesen()
{
    QFile datei(Pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray("<unreadable>");
}

DWORD attribute()
{
    return GetFileAttributesW(reinterpret_cast<const wchar_t *>(Pfad.utf16()));
}

} // namespace

class TestSettingsWindows : public ProgramFixture {
    Q_OBJECT

protected:
    // Start-up chooses the texts itself.
    Textwahl texte() const override { return Textwahl::OhneTexte; }
    void prepare() override;
    void tidyUp() override;

private slots:
    void attributeBleiben_data();
    void attributeBleiben();
    void gesperrteDateiBleibt();
    void langerOrdner_data();
    void langerOrdner();

private:
    std::unique_ptr<WorkingFolder> m_ordner;
};

void TestSettingsWindows::prepare()
{
    platform::Screen::overridePrimarySize(QSize(1280, 1024));
    m_ordner = std::make_unique<WorkingFolder>();
    QVERIFY(m_ordner->ready());
    QFile datei(Pfad);
    QVERIFY(datei.open(QIODevice::WriteOnly) && datei.write(Inhalt) == Inhalt.size());
}

void TestSettingsWindows::tidyUp()
{
    SetFileAttributesW(reinterpret_cast<const wchar_t *>(Pfad.utf16()), FILE_ATTRIBUTE_NORMAL);
    m_ordner.reset();
}

void TestSettingsWindows::attributeBleiben_data()
{
    QTest::addColumn<quint32>("gesetzt");

    QTest::newRow("hidden") << quint32(FILE_ATTRIBUTE_HIDDEN);
    QTest::newRow("hidden and system") << quint32(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

// As `attrib +h bmi.ini` leaves it: the rewritten file is still hidden.
void TestSettingsWindows::attributeBleiben()
{
    QFETCH(quint32, gesetzt);
    QVERIFY(SetFileAttributesW(reinterpret_cast<const wchar_t *>(Pfad.utf16()), gesetzt));

    QVERIFY(Programm_Start());

    QVERIFY2(lesen().contains("ScreenWidth=1280\r\n"), lesen().constData());
    QCOMPARE(attribute() & gesetzt, gesetzt);
    QCOMPARE(Startwerte.Sprache, u"DEU"_s);
}

// Another program holds the file open and shares it with no one: start-up cannot read it, so
// it takes the desktop's language (English here, see tests/CMakeLists.txt) and writes nothing.
void TestSettingsWindows::gesperrteDateiBleibt()
{
    const HANDLE gesperrt =
        CreateFileW(reinterpret_cast<const wchar_t *>(Pfad.utf16()), GENERIC_READ, 0, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(gesperrt != INVALID_HANDLE_VALUE);

    const bool gestartet = Programm_Start();
    CloseHandle(gesperrt);

    QVERIFY(gestartet);
    QCOMPARE(Startwerte.Sprache, u"ENG"_s);
    QCOMPARE(Texte.Txt_Titel, u"Your Body Mass Index"_s);
    QCOMPARE(Startwerte.Fenster_Breit, 0);
    QCOMPARE(lesen(), Inhalt);
}

void TestSettingsWindows::langerOrdner_data()
{
    QTest::addColumn<int>("laenge");

    for (int laenge = 250; laenge < 260; ++laenge)
        QTest::addRow("%d characters", laenge) << laenge;
}

// A working folder whose path is LAENGE characters long, a few short of the 259 that Windows
// allows programs not marked for long paths: bmi.ini (8 more) and its new copy beside it pass
// that. Start-up rewrites the file in place and leaves nothing else there.
void TestSettingsWindows::langerOrdner()
{
    QFETCH(int, laenge);
    const QString basis = QDir::toNativeSeparators(QDir(m_ordner->path()).absolutePath());
    const QString pfad = basis + u'\\' + QString(laenge - basis.size() - 1, u'd');
    QVERIFY(QDir().mkpath(pfad));
    QVERIFY2(QDir::setCurrent(pfad), qPrintable(pfad));
    QFile datei(Pfad);
    QVERIFY(datei.open(QIODevice::WriteOnly) && datei.write(Inhalt) == Inhalt.size());
    datei.close();

    QVERIFY(Programm_Start());

    QVERIFY2(lesen().contains("ScreenWidth=1280\r\n"), lesen().constData());
    QCOMPARE(
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{Pfad});
}

BMI_TEST_MAIN(TestSettingsWindows)
#include "tst_settingswindows.moc"
