#pragma once

#include <QString>
#include <QtGlobal>

// The interface texts in the chosen language, one entry per role. Filled once
// during start-up, before any window exists, and only read afterwards.
struct TTexte {
    QString Txt_Titel;
    QString Txt_Anfrage;
    QString Txt_Ende;
    QString Txt_Gewicht;
    QString Txt_Groesse;
    QString Txt_Alter;
    QString Txt_Geschlecht;
    QString Txt_Ergebnis;
    QString Txt_Berechnen;
    QString Txt_Loeschen;
    QString Txt_Kat1;
    QString Txt_Kat2;
    QString Txt_Kat3;
    QString Txt_Kat4;
    QString Txt_Kat5;
    QString Txt_Fehler_Geschlecht;
    QString Txt_Fehler_Gewicht;
    QString Txt_Fehler_Groesse;
    QString Txt_Kat6;
    QString Txt_Info;
    QString Txt_Kat7;
    QString Txt_Kat8;
    QString Txt_Kat9;
    QString Txt_Zurueck;
    QString Txt_Ueber;
    QString Txt_Lizenz;

    friend bool operator==(const TTexte &, const TTexte &) = default;
};

extern TTexte Texte;

// Fills every entry from the column that Sprache names ("DEU" or "ENG", case
// as written); any other code leaves the table as it is.
void Texte_Waehlen(const QString &Sprache);

// The screen size, taken once by Programm_Start.
extern qint32 Bildschirm_Breite;
extern qint32 Bildschirm_Hoehe;

namespace platform {
class IniFile;
}
class QSize;

// What start-up takes from the settings file.
struct TStartwerte {
    qint32 Fenster_Breit = 0;
    qint32 Fenster_Hoehe = 0;
    qint32 Fenster_Links = 0;
    qint32 Fenster_Oben = 0;
    QString Sprache;

    friend bool operator==(const TStartwerte &, const TStartwerte &) = default;
};

// The start values, taken once by Programm_Start.
extern TStartwerte Startwerte;

// Start-up's turn with the settings file: reads the window values, writes them back after
// the screen size, then reads the language. A file without a language gets the desktop's, as
// on a first start; a file that cannot be read is left as it is and counts as one without.
TStartwerte Einstellungen_Fortschreiben(platform::IniFile &Datei, const QSize &Bildschirm);

// Checks the screen, carries bmi.ini forward and chooses the texts. False
// only when the screen is too small; the program must then end.
bool Programm_Start();

// Sounds Frequenz hertz for Dauer milliseconds; windows keep painting.
void Signalton(quint16 Frequenz, qint32 Dauer);

// Returns after Dauer milliseconds, or earlier once the program is shutting
// down, handling window events meanwhile; the user's input waits until the
// running handler has finished.
void Warten(qint32 Dauer);

// Shows up to three lines; empty trailing lines are left out.
void Meldung(bool MitTon, const QString &Zeile1, const QString &Zeile2, const QString &Zeile3);
