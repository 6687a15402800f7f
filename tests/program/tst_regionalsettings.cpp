// The user changes the number separators in the regional settings while the program runs: the
// next calculation shows the new ones. A helper program does what the control panel does
// (writes them and announces the change to every window), so the notice comes from outside, as
// on a user's desktop. And the first start speaks the language the desktop shows, whatever the
// number formats.
#include "platform/displaylanguage.h"
#include "platform/screen.h"
#include "testhelpers.h"
#include "u_start.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSize>

using namespace Qt::StringLiterals;

class TestRegionalSettings : public ProgramFixture {
    Q_OBJECT

protected:
    void prepare() override;
    void tidyUp() override { m_fenster.reset(); }

private slots:
    void initTestCase() { m_vorher = platform::Separators::ofSystem(); }
    void cleanupTestCase();
    void nextCalculationTakesTheNewSeparators_data();
    void nextCalculationTakesTheNewSeparators();
    void englishUserTypesAPointInTheWeight();
    void ersterStartSprichtDieAnzeigesprache_data();
    void ersterStartSprichtDieAnzeigesprache();

private:
    // The helper beside this test, which writes the separators and announces them.
    static bool systemsteuerung(const QString &dezimal, const QString &tausender);

    MainWindowDriver m_fenster;
    platform::Separators m_vorher;
};

// The Wine prefix is shared with the other tests; they find the user's separators as they were.
void TestRegionalSettings::cleanupTestCase()
{
    QVERIFY(systemsteuerung(m_vorher.decimal, m_vorher.thousands));
}

void TestRegionalSettings::prepare()
{
    // Neither the system's nor any row's, so that only the notice can bring a row's in.
    platform::Separators::setCurrent({u'#', u'~'});
}

void TestRegionalSettings::nextCalculationTakesTheNewSeparators_data()
{
    QTest::addColumn<QString>("dezimal");
    QTest::addColumn<QString>("tausender");
    QTest::addColumn<QString>("bmi");
    QTest::newRow("English") << u"."_s << u","_s << u"24.7"_s;
    QTest::newRow("German") << u","_s << u"."_s << u"24,7"_s;
    QTest::newRow("French") << u","_s << u"\u202f"_s << u"24,7"_s;
}

void TestRegionalSettings::nextCalculationTakesTheNewSeparators()
{
    QFETCH(QString, dezimal);
    QFETCH(QString, tausender);
    QFETCH(QString, bmi);
    m_fenster.show();
    m_fenster.enter({u"80"_s, u"180"_s, u"30"_s, u"m"_s});

    QVERIFY(systemsteuerung(dezimal, tausender));
    const platform::Separators erwartet{dezimal.front(), tausender.front()};
    QCOMPARE(platform::Separators::current(), erwartet);

    m_fenster.click("Btn_BMIBerechnen");
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), bmi);
}

void TestRegionalSettings::englishUserTypesAPointInTheWeight()
{
    Protokoll log;
    DialogAnswerer antwort(log);
    m_fenster.show();
    QVERIFY(systemsteuerung(u"."_s, u","_s));
    QCOMPARE(platform::Separators::current(), (platform::Separators{u'.', u','}));

    m_fenster.enter({u"75.5"_s, u"180"_s, u"30"_s, u"m"_s});
    m_fenster.click("Btn_BMIBerechnen");

    QCOMPARE(log, Protokoll{});
    QCOMPARE(Gewicht, 75.5);
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), u"23.3"_s);
}

void TestRegionalSettings::ersterStartSprichtDieAnzeigesprache_data()
{
    QTest::addColumn<QString>("anzeige");
    QTest::addColumn<QString>("dezimal");
    QTest::addColumn<QString>("tausender");
    QTest::addColumn<QString>("sprache");
    QTest::newRow("German display, English formats") << u"de-DE"_s << u"."_s << u","_s << u"DEU"_s;
    QTest::newRow("English display, German formats") << u"en-US"_s << u","_s << u"."_s << u"ENG"_s;
}

// Wine shows the language of the session's LC_MESSAGES, which a process cannot change for
// itself; each row runs on the desktop of its display language (see tests/CMakeLists.txt).
void TestRegionalSettings::ersterStartSprichtDieAnzeigesprache()
{
    QFETCH(QString, anzeige);
    QFETCH(QString, dezimal);
    QFETCH(QString, tausender);
    QFETCH(QString, sprache);
    if (platform::displayLanguages().value(0) != anzeige)
        QSKIP(qPrintable(u"runs where the desktop shows "_s + anzeige));
    QVERIFY(systemsteuerung(dezimal, tausender));
    QCOMPARE(platform::Separators::ofSystem(),
             (platform::Separators{dezimal.front(), tausender.front()}));
    const WorkingFolder ordner;
    QVERIFY(ordner.ready());
    platform::Screen::overridePrimarySize(QSize(1280, 1024));

    QVERIFY(Programm_Start());

    QCOMPARE(Startwerte.Sprache, sprache);
    QFile datei(u"bmi.ini"_s);
    QVERIFY(datei.open(QIODevice::ReadOnly));
    QVERIFY2(datei.readAll().contains("Language=" + sprache.toLatin1() + "\r\n"),
             "the first start writes the display language");
}

bool TestRegionalSettings::systemsteuerung(const QString &dezimal, const QString &tausender)
{
    QProcess helfer;
    helfer.start(QCoreApplication::applicationDirPath() + u"/setregional.exe"_s,
                 {dezimal, tausender});
    if (!helfer.waitForStarted()) {
        qWarning() << helfer.errorString();
        return false;
    }
    // The helper waits until every window has taken the notice; this one needs its events.
    if (!QTest::qWaitFor([&] { return helfer.state() == QProcess::NotRunning; }, 30000)) {
        qWarning("the helper did not end within 30 s");
        return false;
    }
    return helfer.exitStatus() == QProcess::NormalExit && helfer.exitCode() == 0;
}

BMI_TEST_MAIN(TestRegionalSettings)
#include "tst_regionalsettings.moc"
