#include "u_start.h"

#include "platform/displaylanguage.h"
#include "platform/heldinput.h"
#include "platform/inifile.h"
#include "platform/messagedialog.h"
#include "platform/numberconversion.h"
#include "platform/processstate.h"
#include "platform/screen.h"
#include "platform/shutdownflag.h"
#include "platform/tonedevice.h"
#include "platform/toolkittexts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QRegularExpression>
#include <QSize>
#include <QTimer>

TTexte Texte;

qint32 Bildschirm_Breite = 0;
qint32 Bildschirm_Hoehe = 0;
TStartwerte Startwerte;

namespace {

// The text table and the start values as the process starts with them.
const platform::ProcessState::Registration Startzustand{[] {
    Texte = TTexte{};
    Bildschirm_Breite = 0;
    Bildschirm_Hoehe = 0;
    Startwerte = TStartwerte{};
}};

struct Texteintrag {
    QString TTexte::*eintrag;
    const char *deu;
    const char *eng;
};

#define BMI_INFO_ADRESSE "https://en.wikipedia.org/wiki/Body_mass_index"

// In the order the entries are filled.
const Texteintrag Texttabelle[] = {
    {&TTexte::Txt_Titel, "Dein Body Mass Index", "Your Body Mass Index"},
    {&TTexte::Txt_Anfrage, "Zur Berechnung Deines BMI werden die folgende Angaben benötigt:",
     "To calculate your BMI the following information is needed:"},
    {&TTexte::Txt_Ende, "Ende", "Quit"},
    {&TTexte::Txt_Gewicht, "Dein Gewicht (kg)", "Your weight (kg)"},
    {&TTexte::Txt_Groesse, "Deine Größe (cm)", "Your height (cm)"},
    {&TTexte::Txt_Alter, "Dein Alter (Jahre)", "Your age (Years)"},
    {&TTexte::Txt_Geschlecht, "Dein Geschlecht (m/w)", "Your sex (m/f)"},
    {&TTexte::Txt_Ergebnis, "Raza ZAZ beträgt", "Your BMI is"},
    {&TTexte::Txt_Berechnen, "BMI berechnen", "Calculate BMI"},
    {&TTexte::Txt_Loeschen, "Löschen", "Erase"},
    {&TTexte::Txt_Kat1, "starkes Untergewicht", "strong underweight"},
    {&TTexte::Txt_Kat2, "Untergewicht", "underweight"},
    {&TTexte::Txt_Kat3, "Normalgewicht", "normal weight"},
    {&TTexte::Txt_Kat4, "Übergewicht", "overweight"},
    {&TTexte::Txt_Kat5, "starkes Übergewicht", "strong overweight"},
    {&TTexte::Txt_Fehler_Geschlecht, "Die Geschlecht muß w oder m sein!",
     "The sex must be f or m!"},
    {&TTexte::Txt_Fehler_Gewicht, "Das Gewicht muß größer als 0 sein!",
     "The weight must be equal or greater as 0!"},
    {&TTexte::Txt_Fehler_Groesse, "Die Größe muß mehr als 100cm sein!",
     "The height must be equal or greater as 100cm!"},
    {&TTexte::Txt_Kat6, "mäßiges Untergewicht", "moderate underweight"},
    {&TTexte::Txt_Info, "Informationen über den BMI können gefuden werden bei:\r" BMI_INFO_ADRESSE,
     "Information about the BMI can be found at:\r" BMI_INFO_ADRESSE},
    {&TTexte::Txt_Kat7, "Adipositas Grad I", "Obesity Grade I"},
    {&TTexte::Txt_Kat8, "Adipositas Grad II", "Obesity Grad II"},
    {&TTexte::Txt_Kat9, "Adipositas Grad III", "Obesity Grade III"},
    {&TTexte::Txt_Zurueck, "Zurück", "Back"},
    {&TTexte::Txt_Ueber, "Über", "About"},
    {&TTexte::Txt_Lizenz, "Freie Software - MIT-Lizenz", "Free software – MIT licence"},
};

#undef BMI_INFO_ADRESSE

constexpr qint32 MindestBreite = 900;
constexpr qint32 MindestHoehe = 500;

const QString Einstellungsdatei = QStringLiteral("bmi.ini");
const QString AbschnittInit = QStringLiteral("Init");
const QString AbschnittSprache = QStringLiteral("Language");
const QString SchluesselSprache = QStringLiteral("Language");

constexpr quint16 HinweisFrequenz = 880;
constexpr qint32 HinweisDauer = 250;

// A window value that is missing or not a number counts as 0, so that a
// damaged file does not stop the program; writing it back repairs the file.
qint32 Fensterwert(const platform::IniFile &ini, const QString &schluessel)
{
    const QString text = ini.readString(AbschnittInit, schluessel, QString());
    return platform::NumberConversion::tryToInt(text).value_or(0);
}

// Qt's own texts follow the chosen table; without one, the desktop's language.
QLocale Werkzeugsprache(const QString &Sprache)
{
    if (Sprache == QLatin1String("DEU"))
        return QLocale(QLocale::German, QLocale::Germany);
    if (Sprache == QLatin1String("ENG"))
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return QLocale::system();
}

// "DEU" when the desktop shows its texts in German, "ENG" otherwise.
QString Desktopsprache()
{
    // The first of the desktop's languages that the text table has; a desktop in French that
    // falls back to German gets German, as its other programs show it.
    for (const QString &name : platform::displayLanguages()) {
        const QString code = name.section(QRegularExpression(QStringLiteral("[^A-Za-z]")), 0, 0);
        if (code.compare(QLatin1String("de"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("DEU");
        if (code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("ENG");
    }
    return QStringLiteral("ENG");
}

} // namespace

void Texte_Waehlen(const QString &Sprache)
{
    const bool deutsch = Sprache == QLatin1String("DEU");
    if (!deutsch && Sprache != QLatin1String("ENG"))
        return;
    for (const Texteintrag &zeile : Texttabelle)
        Texte.*zeile.eintrag = QString::fromUtf8(deutsch ? zeile.deu : zeile.eng);
}

TStartwerte Einstellungen_Fortschreiben(platform::IniFile &Datei, const QSize &Bildschirm)
{
    TStartwerte werte;
    werte.Fenster_Breit = Fensterwert(Datei, QStringLiteral("FensterBreit"));
    werte.Fenster_Hoehe = Fensterwert(Datei, QStringLiteral("FensterHoehe"));
    werte.Fenster_Links = Fensterwert(Datei, QStringLiteral("FensterLinks"));
    werte.Fenster_Oben = Fensterwert(Datei, QStringLiteral("FensterOben"));

    // Writing into a file we could not read would lose what it holds; it stays as it is.
    if (!Datei.readable()) {
        werte.Sprache = Desktopsprache();
        return werte;
    }

    // A file that cannot be rewritten stays as it was; start-up goes on with what it read.
    const std::pair<const char *, qint32> geschrieben[] = {
        {"ScreenHeight", Bildschirm.height()}, {"ScreenWidth", Bildschirm.width()},
        {"FensterHoehe", werte.Fenster_Hoehe}, {"FensterBreit", werte.Fenster_Breit},
        {"FensterOben", werte.Fenster_Oben},   {"FensterLinks", werte.Fenster_Links},
    };
    for (const auto &[schluessel, wert] : geschrieben)
        Datei.writeString(AbschnittInit, QLatin1String(schluessel), QString::number(wert));

    werte.Sprache = Datei.readString(AbschnittSprache, SchluesselSprache, QString()).left(3);
    // Without a language, as on a first start, the window would show no captions at all.
    if (werte.Sprache.isEmpty()) {
        werte.Sprache = Desktopsprache();
        Datei.writeString(AbschnittSprache, SchluesselSprache, werte.Sprache);
    }
    return werte;
}

bool Programm_Start()
{
    const QSize bildschirm = platform::Screen::primarySize(QSize(MindestBreite, MindestHoehe));
    Bildschirm_Breite = bildschirm.width();
    Bildschirm_Hoehe = bildschirm.height();

    if (Bildschirm_Breite < MindestBreite || Bildschirm_Hoehe < MindestHoehe) {
        Meldung(true, QStringLiteral("Die Bildschirmauflösung muss mindestens betragen:"),
                QStringLiteral("900 x 500"), QStringLiteral("Klicke zum Beeden des Programms"));
        return false;
    }

    platform::IniFile ini(Einstellungsdatei);
    Startwerte = Einstellungen_Fortschreiben(ini, QSize(Bildschirm_Breite, Bildschirm_Hoehe));

    Texte_Waehlen(Startwerte.Sprache);
    platform::ToolkitTexts::follow(Werkzeugsprache(Startwerte.Sprache));
    return true;
}

void Signalton(quint16 Frequenz, qint32 Dauer)
{
    // Checks that run on after the main window closed stay silent.
    if (platform::ShutdownFlag::isSet())
        return;
    platform::ToneDevice &ton = platform::ToneDevice::current();
    ton.start(Frequenz, Dauer);
    Warten(Dauer);
    ton.stop();
}

void Warten(qint32 Dauer)
{
    QElapsedTimer uhr; // monotonic, so a clock change or wrap cannot stretch the wait
    uhr.start();
    // The user's keys and clicks wait with the program, so that no handler runs inside the one
    // that waits; they are handled once it has finished.
    const platform::HeldInput::HoldInput eingabenWarten;

    // Sleeps in the event loop until the next event or the deadline instead
    // of polling, so a tone does not keep a core busy.
    QEventLoop schleife;
    QTimer wecker;
    wecker.setSingleShot(true);
    wecker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wecker, &QTimer::timeout, &schleife, &QEventLoop::quit);
    QObject::connect(&platform::ShutdownFlag::instance(), &platform::ShutdownFlag::raised,
                     &schleife, &QEventLoop::quit);

    // exec() also returns when the application ends its loops, and a timer may fire a
    // millisecond early; only the clock or the shutdown flag ends the wait.
    for (;;) {
        const qint64 rest = qint64(Dauer) - uhr.elapsed();
        if (rest <= 0 || platform::ShutdownFlag::isSet())
            return;
        wecker.start(int(rest));
        schleife.exec();
    }
}

void Meldung(bool MitTon, const QString &Zeile1, const QString &Zeile2, const QString &Zeile3)
{
    const QChar CR(13);
    QString text;
    if (!Zeile3.isEmpty())
        text = Zeile1 + CR + Zeile2 + CR + Zeile3;
    else if (!Zeile2.isEmpty())
        text = Zeile1 + CR + Zeile2;
    else
        text = Zeile1;

    if (MitTon) {
        // Built while the tone sounds, the box appears as it ends.
        if (!text.isEmpty())
            platform::MessageDialog::prepare(text);
        Signalton(HinweisFrequenz, HinweisDauer);
    }
    if (!text.isEmpty())
        platform::MessageDialog::show(text);
}
