/*
 * Runs the program's start-up against a settings file and checks what it leaves behind: the bytes
 * of bmi.ini, the chosen texts in Texte, the values in Startwerte, and any message or tone. A test
 * puts bmi.ini into the working folder or leaves it out, calls Programm_Start() and reads the file
 * back. prepare() has to set the pretended screen size and create the folder before that call,
 * because both shape the result. The remaining tests call the building blocks directly: choosing
 * texts, showing a message, waiting and sounding a tone. Tones and messages go into one shared
 * log, so their order is checked as well.
 */
#include "platform/errorreport.h"
#include "platform/screen.h"
#include "platform/shutdownflag.h"
#include "testhelpers.h"
#include "u_start.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSize>

using namespace Qt::StringLiterals;

namespace {

// Reads without text translation, so that line ends are compared byte for byte. A file that cannot
// be opened yields a marker instead of an empty array, which keeps it distinct from an empty file
// and shows up in the output of a failed comparison.
QByteArray lesen(const QString &pfad)
{
    QFile datei(pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray("<missing>");
}

// Replaces the whole file, line ends exactly as given. A failed QVERIFY leaves only this helper:
// the test counts as failed, but its caller runs on.
void schreiben(const QString &pfad, const QByteArray &inhalt)
{
    // Closed when the helper returns, so the bytes have left Qt's buffer before start-up opens the
    // file.
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
    datei.write(inhalt);
}

// The [Init] section as start-up writes it into a file that had none: screen lines first, then the
// window lines. The numbers 1024 and 1280 repeat the size set in prepare(), so the two must change
// together.
QByteArray initAbschnitt(const char *fenster = "FensterHoehe=0\r\nFensterBreit=0\r\n"
                                               "FensterOben=0\r\nFensterLinks=0\r\n")
{
    return QByteArray("[Init]\r\nScreenHeight=1024\r\nScreenWidth=1280\r\n") + fenster;
}

// The desktop of every test here speaks English (see tests/CMakeLists.txt); a first start
// writes its language.
const QByteArray Desktopsprachzeilen = "\r\n[Language]\r\nLanguage=ENG\r\n";

// The locale variables as one row names them (an empty value unsets one), for the rest of the
// test.
class Sprachumgebung : public ScopedEnvironment {
public:
    // Takes four values in the order of Namen. The base class needs its settings before this
    // object exists, which is why a static function builds them.
    explicit Sprachumgebung(const QStringList &werte)
        : ScopedEnvironment(einstellungen(werte))
    {
    }

    // This order is also the order of the values in the rows of
    // ersterStartSprichtDieAnzeigesprache_data(); changing one without the other assigns values to
    // the wrong variables.
    inline static const QList<const char *> Namen{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

private:
    // Turns the values into NAME=value entries, or the bare NAME where a value is empty. Three
    // empty values and "de_AT" give LANGUAGE, LC_ALL, LC_MESSAGES and LANG=de_AT.
    static QStringList einstellungen(const QStringList &werte)
    {
        QStringList ergebnis;
        for (qsizetype i = 0; i < Namen.size(); ++i) {
            const QString name = QLatin1String(Namen.at(i));
            ergebnis << (werte.at(i).isEmpty() ? name : name + u'=' + werte.at(i));
        }
        return ergebnis;
    }
};

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
// row. One object serves all the tests, so whatever a test changes in the members has to be
// renewed in prepare().
class TestStart : public ProgramFixture {
    Q_OBJECT

protected:
    // Start-up runs before any text is chosen.
    Textwahl texte() const override { return Textwahl::OhneTexte; }
    void prepare() override;
    void tidyUp() override;

private slots:
    void texteWaehlen_data();
    void texteWaehlen();
    void texteSprachbesonderheiten();

    void bildschirmgroesse_data();
    void bildschirmgroesse();
    void einstellungsdatei_data();
    void einstellungsdatei();
    void utf16DateiBleibtUtf16_data();
    void utf16DateiBleibtUtf16();
    void fehlendeDateiWirdAngelegt();
    void ersterStartSprichtDieAnzeigesprache_data();
    void ersterStartSprichtDieAnzeigesprache();
    void zweiterStartLaesstDateiInRuhe_data();
    void zweiterStartLaesstDateiInRuhe();
    void schreibgeschuetzteDateiBleibt();

    void qtTexteFolgenDerSprache_data();
    void qtTexteFolgenDerSprache();

    void meldung_data();
    void meldung();
    void wartenNullBearbeitetNichts();
    void wartenBearbeitetEreignisse();
    void wartenEndetBeimBeenden();
    void signaltonStartetUndStoppt();

private:
    // Shared by the tone recorder and the dialog answerer, so that one comparison covers what
    // happened and in which order.
    Protokoll m_log;
    // Held by pointer so that it can be created and destroyed around a test while the fixture
    // object lives on.
    std::unique_ptr<WorkingFolder> m_ordner;
};

void TestStart::prepare()
{
    m_log.clear();
    // Large enough for the minimum of 900 x 500, and the source of the ScreenWidth and
    // ScreenHeight values in the expected files.
    platform::Screen::overridePrimarySize(QSize(1280, 1024));
    m_ordner = std::make_unique<WorkingFolder>();
    QVERIFY(m_ordner->ready());
}

// Without this reset, the assignment in prepare() would create the next folder before destroying
// the old one.
void TestStart::tidyUp()
{
    m_ordner.reset();
}

// The codes are case-sensitive: "DEU" selects German, "deu" selects nothing. An empty title marks
// a row in which no text at all may be set.
void TestStart::texteWaehlen_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("titel");
    QTest::addColumn<QString>("kat8");

    QTest::newRow("German") << u"DEU"_s << u"Dein Body Mass Index"_s << u"Adipositas Grad II"_s;
    QTest::newRow("English") << u"ENG"_s << u"Your Body Mass Index"_s << u"Obesity Grad II"_s;
    QTest::newRow("lower case deu") << u"deu"_s << QString() << QString();
    QTest::newRow("lower case eng") << u"eng"_s << QString() << QString();
    QTest::newRow("empty") << u""_s << QString() << QString();
    QTest::newRow("unknown") << u"FRA"_s << QString() << QString();
}

void TestStart::texteWaehlen()
{
    QFETCH(QString, code);
    QFETCH(QString, titel);
    QFETCH(QString, kat8);

    Texte_Waehlen(code);

    QCOMPARE(Texte.Txt_Titel, titel);
    QCOMPARE(Texte.Txt_Kat8, kat8);
    // Two empty fields would not prove that nothing was chosen, so the whole record is compared
    // with a fresh one.
    if (titel.isEmpty())
        QVERIFY(Texte == TTexte{});
}

void TestStart::texteSprachbesonderheiten()
{
    Texte_Waehlen(QStringLiteral("DEU"));
    // A copy, because the next Texte_Waehlen() overwrites the global record.
    const TTexte deutsch = Texte;
    Texte_Waehlen(QStringLiteral("ENG"));
    const TTexte englisch = Texte;

    // The licence texts differ in their dash: a plain hyphen in German, an en dash (U+2013) in
    // English. Making them uniform breaks this test.
    QVERIFY(deutsch.Txt_Lizenz.contains(u'-'));
    QVERIFY(!deutsch.Txt_Lizenz.contains(QChar(0x2013)));
    QVERIFY(englisch.Txt_Lizenz.contains(QChar(0x2013)));
    QCOMPARE(deutsch.Txt_Groesse, QStringLiteral("Deine Größe (cm)"));
    QCOMPARE(englisch.Txt_Fehler_Gewicht,
             QStringLiteral("The weight must be equal or greater as 0!"));

    // Two lines, the address the same in both languages.
    const QStringList de = deutsch.Txt_Info.split(QChar(13));
    // The two lines are separated by a carriage return (13), not by the line feed that separates
    // the lines of a message.
    const QStringList en = englisch.Txt_Info.split(QChar(13));
    // Checked before first() and last() are used: in a text without the separator both would
    // return the same element.
    QCOMPARE(de.size(), 2);
    QCOMPARE(en.size(), 2);
    QCOMPARE(de.first(), QStringLiteral("Informationen über den BMI können gefuden werden bei:"));
    QCOMPARE(de.last(), en.last());
    QVERIFY(de.last().startsWith(QLatin1String("https://")));
}

// Both limits are inclusive. The failing rows miss one dimension by a single pixel while the other
// is ample, so width and height are each tested alone.
void TestStart::bildschirmgroesse_data()
{
    QTest::addColumn<QSize>("bildschirm");
    QTest::addColumn<bool>("weiter");

    QTest::newRow("900 x 500 passes") << QSize(900, 500) << true;
    QTest::newRow("899 x 1080 fails") << QSize(899, 1080) << false;
    QTest::newRow("1920 x 499 fails") << QSize(1920, 499) << false;
}

// A sufficient screen lets start-up continue and rewrite the file; one that is too small gives a
// tone and a message, makes Programm_Start() return false and leaves the file as it was.
void TestStart::bildschirmgroesse()
{
    QFETCH(QSize, bildschirm);
    QFETCH(bool, weiter);
    platform::Screen::overridePrimarySize(bildschirm);
    // Lacks the screen size and most window values, so a start that goes through has to change it.
    const QByteArray vorher = "; kept\r\n[Init]\r\nFensterBreit=1\r\n";
    schreiben(QStringLiteral("bmi.ini"), vorher);
    // The recorder and the answerer must exist before start-up, since the tone and the message
    // occur inside that call.
    RecordingTone ton(m_log);
    DialogAnswerer antwort(m_log);

    QCOMPARE(Programm_Start(), weiter);

    // The measured size is stored even when start-up refuses to go on.
    QCOMPARE(Bildschirm_Breite, bildschirm.width());
    QCOMPARE(Bildschirm_Hoehe, bildschirm.height());
    if (weiter) {
        QVERIFY(m_log.isEmpty());
        QVERIFY(lesen(QStringLiteral("bmi.ini")) != vorher);
    } else {
        // The tone comes before the message. The message is German although the desktop speaks
        // English.
        QCOMPARE(m_log, Protokoll({QStringLiteral("tone 880 Hz 250 ms"),
                                   QStringLiteral("message Die Bildschirmauflösung muss "
                                                  "mindestens betragen:\n900 x 500\n"
                                                  "Klicke zum Beeden des Programms")}));
        QCOMPARE(lesen(QStringLiteral("bmi.ini")), vorher);
    }
}

// Start-up keeps comments, the order of lines and the spelling of sections and keys. It rewrites
// window numbers in decimal and adds missing keys at the end of their section.
void TestStart::einstellungsdatei_data()
{
    QTest::addColumn<QByteArray>("vorher");
    QTest::addColumn<QByteArray>("nachher");
    QTest::addColumn<QString>("titel");

    // Numbers may be quoted, signed, hexadecimal ($) or binary (%). $1A4 is 256 + 160 + 4 = 420,
    // %101 is 5, and '0340' becomes 340 because a leading zero does not mean octal.
    QTest::newRow("comments, case, quotes, hexadecimal") << "; settings of the calculator\r\n"
                                                            "[init]\r\n"
                                                            "fensterbreit = $1A4\r\n"
                                                            "; remembered window\r\n"
                                                            "FensterHoehe='0340'\r\n"
                                                            "FensterLinks=\"-12\"\r\n"
                                                            "FENSTEROBEN=  %101\r\n"
                                                            "\r\n"
                                                            "[LANGUAGE]\r\n"
                                                            "language=ENG\r\n"_ba
                                                         << "; settings of the calculator\r\n"
                                                            "[init]\r\n"
                                                            "fensterbreit=420\r\n"
                                                            "; remembered window\r\n"
                                                            "FensterHoehe=340\r\n"
                                                            "FensterLinks=-12\r\n"
                                                            "FENSTEROBEN=5\r\n"
                                                            "ScreenHeight=1024\r\n"
                                                            "ScreenWidth=1280\r\n"
                                                            "\r\n"
                                                            "[LANGUAGE]\r\n"
                                                            "language=ENG\r\n"_ba
                                                         << u"Your Body Mass Index"_s;
    // The long value is kept in the file as it stands. The lone line feed at the end becomes CR
    // LF, and a blank line is set before the following section when [Init] grows.
    QTest::newRow("DEUTSCH selects German")
        << "[Init]\r\nFensterBreit=1\r\nFensterHoehe=2\r\nFensterLinks=3\r\n"
           "FensterOben=4\r\n[Language]\r\nLanguage=DEUTSCH\n"_ba
        << "[Init]\r\nFensterBreit=1\r\nFensterHoehe=2\r\nFensterLinks=3\r\n"
           "FensterOben=4\r\nScreenHeight=1024\r\nScreenWidth=1280\r\n\r\n"
           "[Language]\r\nLanguage=DEUTSCH\r\n"_ba
        << u"Dein Body Mass Index"_s;
    // A value that is present but unknown is not replaced by the desktop's language: the file
    // keeps it and the texts stay empty.
    QTest::newRow("deu selects nothing")
        << "[Language]\r\nLanguage=deu\r\n"_ba
        << "[Language]\r\nLanguage=deu\r\n\r\n"_ba + initAbschnitt() << QString();
    QTest::newRow("FRA selects nothing")
        << "[Language]\r\nLanguage=FRA\r\n"_ba
        << "[Language]\r\nLanguage=FRA\r\n\r\n"_ba + initAbschnitt() << QString();
    // Only FensterBreit exists and keeps its place and its 7. The missing keys follow it, the
    // screen size first, then the other window values as 0.
    QTest::newRow("missing key gets the desktop's language")
        << "[Init]\r\nFensterBreit=7\r\n"_ba
        << "[Init]\r\nFensterBreit=7\r\nScreenHeight=1024\r\nScreenWidth=1280\r\n"
           "FensterHoehe=0\r\nFensterOben=0\r\nFensterLinks=0\r\n"_ba +
               Desktopsprachzeilen
        << u"Your Body Mass Index"_s;
    // An empty value counts as missing, but the key is filled in where it stands, so the comment
    // above it and the key below it do not move.
    QTest::newRow("empty value gets the desktop's language in its place")
        << "[language]\r\n; chosen by the user\r\nlanguage=\r\nOther=1\r\n"_ba
        << "[language]\r\n; chosen by the user\r\nlanguage=ENG\r\nOther=1\r\n\r\n"_ba +
               initAbschnitt()
        << u"Your Body Mass Index"_s;
    // Gives the same bytes as a start without any file, see fehlendeDateiWirdAngelegt().
    QTest::newRow("empty file gets the desktop's language")
        << ""_ba << initAbschnitt() + Desktopsprachzeilen << u"Your Body Mass Index"_s;
    // Empty, "1 2" and "abc" are not numbers and become 0. 0x10 is valid hexadecimal and becomes
    // 16, so it is not reset.
    QTest::newRow("damaged window values count as 0")
        << "[Init]\r\nFensterBreit=\r\nFensterHoehe=1 2\r\nFensterLinks=abc\r\n"
           "FensterOben=0x10\r\n"_ba
        << "[Init]\r\nFensterBreit=0\r\nFensterHoehe=0\r\nFensterLinks=0\r\n"
           "FensterOben=16\r\nScreenHeight=1024\r\nScreenWidth=1280\r\n"_ba +
               Desktopsprachzeilen
        << u"Your Body Mass Index"_s;
}

// Programm_Start() has to succeed in each row: neither damaged numbers nor an unknown language may
// stop the program.
void TestStart::einstellungsdatei()
{
    QFETCH(QByteArray, vorher);
    QFETCH(QByteArray, nachher);
    QFETCH(QString, titel);
    schreiben(QStringLiteral("bmi.ini"), vorher);

    QVERIFY(Programm_Start());

    QCOMPARE(lesen(QStringLiteral("bmi.ini")), nachher);
    QCOMPARE(Texte.Txt_Titel, titel);
}

// Each name stands for a pair of fixtures: NAME.ini is the input, NAME.expected.ini the bytes
// wanted afterwards.
void TestStart::utf16DateiBleibtUtf16_data()
{
    QTest::addColumn<QString>("vorlage");
    QTest::addColumn<QString>("titel");

    QTest::newRow("little endian, English") << u"start-utf16le"_s << u"Your Body Mass Index"_s;
    QTest::newRow("big endian, German") << u"start-utf16be"_s << u"Dein Body Mass Index"_s;
}

void TestStart::utf16DateiBleibtUtf16()
{
    QFETCH(QString, vorlage);
    QFETCH(QString, titel);
    const QString vorlagen = QStringLiteral(INI_FIXTURES_DIR "/");
    // QFile::copy() does not overwrite, so this relies on a folder that has no bmi.ini yet.
    QVERIFY(QFile::copy(vorlagen + vorlage + QLatin1String(".ini"), QStringLiteral("bmi.ini")));
    // The copy takes over the permissions of the fixture. If that is read-only, start-up could not
    // rewrite the copy.
    QFile::setPermissions(QStringLiteral("bmi.ini"), QFile::ReadOwner | QFile::WriteOwner);

    QVERIFY(Programm_Start());

    QCOMPARE(lesen(QStringLiteral("bmi.ini")),
             lesen(vorlagen + vorlage + QLatin1String(".expected.ini")));
    QCOMPARE(Texte.Txt_Titel, titel);
}

void TestStart::fehlendeDateiWirdAngelegt()
{
    QVERIFY(Programm_Start());

    QCOMPARE(lesen(QStringLiteral("bmi.ini")), initAbschnitt() + Desktopsprachzeilen);
    QCOMPARE(Startwerte.Sprache, QStringLiteral("ENG"));
    QCOMPARE(Texte.Txt_Titel, QStringLiteral("Your Body Mass Index"));
}

// The first variable set decides, in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG. German in any
// regional form gives DEU, everything else in these rows gives ENG.
void TestStart::ersterStartSprichtDieAnzeigesprache_data()
{
    QTest::addColumn<QStringList>("umgebung"); // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    QTest::addColumn<QString>("sprache");

    QTest::newRow("LANG German") << QStringList{u""_s, u""_s, u""_s, u"de_DE.UTF-8"_s} << u"DEU"_s;
    QTest::newRow("LANG Austrian German")
        << QStringList{u""_s, u""_s, u""_s, u"de_AT"_s} << u"DEU"_s;
    QTest::newRow("LANG with modifier")
        << QStringList{u""_s, u""_s, u""_s, u"de_DE@euro"_s} << u"DEU"_s;
    QTest::newRow("LANG English") << QStringList{u""_s, u""_s, u""_s, u"en_GB.UTF-8"_s} << u"ENG"_s;
    QTest::newRow("LANG French") << QStringList{u""_s, u""_s, u""_s, u"fr_FR.UTF-8"_s} << u"ENG"_s;
    QTest::newRow("LANG C") << QStringList{u""_s, u""_s, u""_s, u"C.UTF-8"_s} << u"ENG"_s;
    QTest::newRow("nothing set") << QStringList{u""_s, u""_s, u""_s, u""_s} << u"ENG"_s;
    QTest::newRow("German texts, English formats")
        << QStringList{u""_s, u""_s, u"de_DE.UTF-8"_s, u"en_US.UTF-8"_s} << u"DEU"_s;
    QTest::newRow("English texts, German formats")
        << QStringList{u""_s, u""_s, u"en_US.UTF-8"_s, u"de_DE.UTF-8"_s} << u"ENG"_s;
    QTest::newRow("LC_ALL before LC_MESSAGES")
        << QStringList{u""_s, u"en_US.UTF-8"_s, u"de_DE.UTF-8"_s, u"de_DE.UTF-8"_s} << u"ENG"_s;
    QTest::newRow("LC_ALL German")
        << QStringList{u""_s, u"de_CH.UTF-8"_s, u""_s, u"en_US.UTF-8"_s} << u"DEU"_s;
    QTest::newRow("LANGUAGE before all")
        << QStringList{u"de"_s, u"en_US.UTF-8"_s, u"en_US.UTF-8"_s, u"en_US.UTF-8"_s} << u"DEU"_s;
    QTest::newRow("LANGUAGE English")
        << QStringList{u"en_GB:de"_s, u""_s, u""_s, u"de_DE.UTF-8"_s} << u"ENG"_s;
    // LANGUAGE is a list read from left to right: fr_FR and fr are passed over because the program
    // has no French, then de_DE matches.
    QTest::newRow("LANGUAGE falls back to German")
        << QStringList{u"fr_FR:fr:de_DE:de"_s, u""_s, u""_s, u"en_US.UTF-8"_s} << u"DEU"_s;
    // When no entry of the list fits, the result is English; the German LANG is not consulted.
    QTest::newRow("LANGUAGE of none the program has")
        << QStringList{u"fr:it"_s, u""_s, u""_s, u"de_DE.UTF-8"_s} << u"ENG"_s;
    // "::de" starts with two empty entries, which are skipped rather than taken as an answer.
    QTest::newRow("LANGUAGE empty entries")
        << QStringList{u"::de"_s, u""_s, u""_s, u"en_US.UTF-8"_s} << u"DEU"_s;
}

void TestStart::ersterStartSprichtDieAnzeigesprache()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names the display language in its own settings, not in the environment");
#endif
    QFETCH(QStringList, umgebung);
    QFETCH(QString, sprache);
    // A named object, so that the variables stay set until the test ends; a temporary would be
    // gone before start-up runs.
    const Sprachumgebung desktop(umgebung);

    QVERIFY(Programm_Start());

    QCOMPARE(Startwerte.Sprache, sprache);
    QCOMPARE(lesen(QStringLiteral("bmi.ini")),
             initAbschnitt() + "\r\n[Language]\r\nLanguage=" + sprache.toLatin1() + "\r\n");
    QCOMPARE(Texte.Txt_Ende, sprache == u"DEU"_s ? u"Ende"_s : u"Quit"_s);
}

// The second start may write only if the result would differ from the file: through a new screen
// size, a value to fill in, or a number in another notation.
void TestStart::zweiterStartLaesstDateiInRuhe_data()
{
    QTest::addColumn<QSize>("bildschirm");
    // A line that replaces the one of its key after the first start.
    QTest::addColumn<QByteArray>("aenderung");
    QTest::addColumn<bool>("ersetzt");

    QTest::newRow("same screen") << QSize(1280, 1024) << QByteArray() << false;
    QTest::newRow("another screen") << QSize(1920, 1080) << QByteArray() << true;
    QTest::newRow("language removed") << QSize(1280, 1024) << "Language="_ba << true;
    // $0 equals the 0 already there, but its text differs from the decimal form, and that is
    // enough for a rewrite.
    QTest::newRow("window value in hexadecimal")
        << QSize(1280, 1024) << "FensterBreit=$0"_ba << true;
}

// A start that would write what the file holds leaves the file alone: a replaced one would
// carry the time of the start.
void TestStart::zweiterStartLaesstDateiInRuhe()
{
    QFETCH(QSize, bildschirm);
    QFETCH(QByteArray, aenderung);
    QFETCH(bool, ersetzt);
    const QString pfad = QStringLiteral("bmi.ini");
    QVERIFY(Programm_Start());
    QByteArray vorher = lesen(pfad);
    if (!aenderung.isEmpty()) {
        // For "FensterBreit=$0" this looks for "\nFensterBreit=". The line feed ties the match to
        // the start of a line, so the key itself begins at anfang + 1.
        const qsizetype anfang = vorher.indexOf("\n" + aenderung.left(aenderung.indexOf('=') + 1));
        QVERIFY(anfang >= 0);
        // Replaces the text between the line feed and the next CR. With "FensterBreit=0" the CR
        // lies 15 characters after anfang, and 15 - 1 = 14 is the length of the old line; its CR
        // LF stays.
        vorher.replace(anfang + 1, vorher.indexOf('\r', anfang) - anfang - 1, aenderung);
        schreiben(pfad, vorher);
    }
    // Far in the past, so that the time of a rewrite cannot be mistaken for it. It is set after
    // the last change made here, since writing would renew the time.
    const QDateTime alt(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        // setFileTime() needs an open file; the block closes it again before the second start.
        QFile datei(pfad);
        QVERIFY(datei.open(QIODevice::ReadWrite));
        QVERIFY(datei.setFileTime(alt, QFileDevice::FileModificationTime));
    }
    // Set only now, so that the first start still wrote 1280 x 1024 into the file.
    platform::Screen::overridePrimarySize(bildschirm);

    QVERIFY(Programm_Start());

    // Time and content are both checked: rewriting identical bytes would show only in the time.
    QCOMPARE(QFileInfo(pfad).lastModified() != alt, ersetzt);
    QCOMPARE(lesen(pfad) != vorher, ersetzt);
    QCOMPARE(Startwerte.Sprache, QStringLiteral("ENG"));
}

// The hexadecimal value and the missing screen size would both call for a rewrite. Since the file
// cannot be written, it stays as it is, yet start-up succeeds and uses what it read: $10 gives 16.
void TestStart::schreibgeschuetzteDateiBleibt()
{
    const QByteArray vorher = "[Init]\r\nFensterBreit=$10\r\n[Language]\r\nLanguage=ENG\r\n";
    schreiben(QStringLiteral("bmi.ini"), vorher);
    QFile::setPermissions(QStringLiteral("bmi.ini"), QFile::ReadOwner | QFile::ReadGroup);

    QVERIFY(Programm_Start());

    QCOMPARE(lesen(QStringLiteral("bmi.ini")), vorher);
    QCOMPARE(Startwerte.Fenster_Breit, 16);
    QCOMPARE(Texte.Txt_Titel, QStringLiteral("Your Body Mass Index"));
}

// Covers the texts that Qt itself supplies. They follow the program's language, and where the file
// names none the program knows, that of the desktop, which is asked for at run time.
void TestStart::qtTexteFolgenDerSprache_data()
{
    QTest::addColumn<QByteArray>("sprache");
    QTest::addColumn<bool>("deutsch");

    const bool desktopDeutsch = QLocale::system().language() == QLocale::German;
    QTest::newRow("DEU") << "DEU"_ba << true;
    QTest::newRow("ENG") << "ENG"_ba << false;
    QTest::newRow("empty table follows the desktop") << ""_ba << desktopDeutsch;
    QTest::newRow("unknown table follows the desktop") << "FRA"_ba << desktopDeutsch;
}

void TestStart::qtTexteFolgenDerSprache()
{
    QFETCH(QByteArray, sprache);
    QFETCH(bool, deutsch);
    // Another language first, so that the one chosen must replace it.
    schreiben(u"bmi.ini"_s, "[Language]\r\nLanguage=" + QByteArray(deutsch ? "ENG" : "DEU"));
    QVERIFY(Programm_Start());
    // Replaces the whole file, including what the first start wrote into it.
    schreiben(u"bmi.ini"_s, "[Language]\r\nLanguage=" + sprache + "\r\n");

    QVERIFY(Programm_Start());

    // The menu the right button opens on an edit box.
    QLineEdit feld;
    // The caller owns this menu. Declared after feld, it is destroyed before the edit box it
    // belongs to.
    const std::unique_ptr<QMenu> menue(feld.createStandardContextMenu());
    QStringList eintraege;
    // An entry may carry its shortcut after a tab, as in "&Undo\tCtrl+Z"; only the part before it
    // is compared.
    for (const QAction *eintrag : menue->actions())
        eintraege << eintrag->text().section(u'\t', 0, 0);
    const QStringList erwartet = deutsch ? QStringList{u"&Rückgängig"_s, u"Einf&ügen"_s}
                                         : QStringList{u"&Undo"_s, u"&Paste"_s};
    for (const QString &text : erwartet)
        QVERIFY2(eintraege.contains(text), qPrintable(eintraege.join(u" | ")));

    // The error report as the user sees it: its buttons and the advice that names them.
    QStringList knoepfe;
    QString bericht;
    // Has to be set up before show(), which does not return until the dialog is answered.
    const auto antwort = whenDialogReady([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        for (QAbstractButton *knopf : box->buttons())
            knoepfe << knopf->text();
        bericht = box->text();
        // The click lets show() return, so the button texts and the report are collected before
        // it.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QCOMPARE(platform::ErrorReport::show(u"Fehler"_s), platform::ErrorReport::Choice::Continue);
    // The order of the buttons depends on the platform's style, so they are sorted before the
    // comparison.
    knoepfe.sort();
    QCOMPARE(knoepfe,
             deutsch ? QStringList({u"Abbrechen"_s, u"OK"_s}) : QStringList({u"Abort"_s, u"OK"_s}));
    // Leaves out the first two lines of the report and compares the advice from the third line on.
    QCOMPARE(bericht.section(u'\n', 2),
             deutsch ? u"Drücke OK, um weiterzumachen; das Programm behält alles, wie es war.\n"
                       u"Drücke Abbrechen, um das Programm sofort zu beenden."_s
                     : u"Press OK to continue; the program keeps everything as it stood.\n"
                       u"Press Abort to end the program now."_s);
}

// Empty lines at the end are dropped, while one in the middle is kept: "a", "", "c" becomes
// "a\n\nc". With three empty lines no message appears, but a requested tone still sounds.
void TestStart::meldung_data()
{
    QTest::addColumn<bool>("mitTon");
    QTest::addColumn<QStringList>("zeilen");
    QTest::addColumn<Protokoll>("erwartet");

    QTest::newRow("three lines") << false << QStringList{u"a"_s, u"b"_s, u"c"_s}
                                 << Protokoll{u"message a\nb\nc"_s};
    QTest::newRow("empty middle line kept")
        << false << QStringList{u"a"_s, u""_s, u"c"_s} << Protokoll{u"message a\n\nc"_s};
    QTest::newRow("two lines") << true << QStringList{u"a"_s, u"b"_s, u""_s}
                               << Protokoll{u"tone 880 Hz 250 ms"_s, u"message a\nb"_s};
    QTest::newRow("first line only")
        << false << QStringList{u"a"_s, u""_s, u""_s} << Protokoll{u"message a"_s};
    QTest::newRow("nothing to show, tone still sounds")
        << true << QStringList{u""_s, u""_s, u""_s} << Protokoll{u"tone 880 Hz 250 ms"_s};
    QTest::newRow("nothing at all") << false << QStringList{u""_s, u""_s, u""_s} << Protokoll{};
}

void TestStart::meldung()
{
    QFETCH(bool, mitTon);
    QFETCH(QStringList, zeilen);
    QFETCH(Protokoll, erwartet);
    RecordingTone ton(m_log);
    DialogAnswerer antwort(m_log);

    // Meldung() takes three lines, so each row has to supply three entries, empty ones included.
    Meldung(mitTon, zeilen[0], zeilen[1], zeilen[2]);

    QCOMPARE(m_log, erwartet);
}

// The timer is due at once, so Warten(0) would set the flag if it handled even one round of
// events.
void TestStart::wartenNullBearbeitetNichts()
{
    bool bearbeitet = false;
    QTimer::singleShot(0, this, [&] { bearbeitet = true; });

    Warten(0);

    QVERIFY(!bearbeitet);
    // Shows that the event was really pending. It also lets the timer fire while the captured
    // local variable still exists.
    QTRY_VERIFY(bearbeitet);
}

void TestStart::wartenBearbeitetEreignisse()
{
    QElapsedTimer uhr;
    uhr.start();
    Warten(30);
    // Only a lower limit, since a busy machine may take longer.
    QVERIFY(uhr.elapsed() >= 30);

    // The event also ends the wait, so that on a busy machine the wait cannot run out before
    // the event had its turn.
    bool bearbeitet = false;
    QTimer::singleShot(0, this, [&] {
        bearbeitet = true;
        platform::ShutdownFlag::set();
    });
    Warten(60'000);
    QVERIFY(bearbeitet);
}

// The flag is set from an event while Warten() runs, and the wait has to end early. The limit of
// 30 seconds is half the requested time, leaving a slow machine ample room.
void TestStart::wartenEndetBeimBeenden()
{
    QTimer::singleShot(10, this, [] { platform::ShutdownFlag::set(); });
    QElapsedTimer uhr;
    uhr.start();

    Warten(60'000);

    QVERIFY(platform::ShutdownFlag::isSet());
    QVERIFY(uhr.elapsed() < 30'000);
}

void TestStart::signaltonStartetUndStoppt()
{
    RecordingTone ton(m_log);
    bool klangWaehrendEreignis = false;
    // The event ends the tone, which therefore cannot be over before the event is handled.
    QTimer::singleShot(0, this, [&] {
        // Sampled inside the event, which runs only if Signalton() handles events while the tone
        // is on.
        klangWaehrendEreignis = ton.playing();
        platform::ShutdownFlag::set();
    });

    Signalton(1000, 60'000);

    // The log holds the requested length, even though the tone was cut short.
    QCOMPARE(m_log, Protokoll{"tone 1000 Hz 60000 ms"});
    QVERIFY(klangWaehrendEreignis);
    // Ending early must also stop the tone, not merely return from the call.
    QVERIFY(!ton.playing());
}

BMI_TEST_MAIN(TestStart)
#include "tst_start.moc"
