#pragma once

#include "bewertung.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class ColorLabel;
class FittingLabel;
class MaskedWeightEdit;
} // namespace platform

// Committed entries and check flags. They outlive a clear of the window: a
// calculation without a new weight entry uses the weight committed before.
extern double Gewicht;   // kilograms
extern float Groesse;    // metres
extern qint32 Alter;     // whole years
extern QChar Geschlecht; // 'w', 'm' or 'f'
extern float BMI_Wert;   // kg/m², the last one computed
extern bool Fehler_Gewicht;
extern bool Fehler_Groesse;
extern bool Fehler_Alter;
extern bool Fehler_Geschlecht;

bool Eingabefehler();

// A category's name in the chosen language; empty for a number that is none.
QString KategorieText(Kategorie kategorie);

// The calculator's main window.
class TF_RazaZAZ : public QWidget {
    Q_OBJECT

public:
    explicit TF_RazaZAZ(QWidget *parent = nullptr);

    void BMI_Farbe(float BMI, qint32 Alter, QChar Geschlecht);
    void Erwachsene(float BMI, QChar Geschlecht);
    void Maedchen(float BMI, qint32 Alter);
    void Jungen(float BMI, qint32 Alter);
    void Wertung(Kategorie kategorie);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void MaE_GewichtExit();
    void MaE_GewichtCheck();
    void Ted_GroesseCheck();
    void Ted_AlterCheck();
    void Ted_GeschlechtCheck();
    void Btn_BMIBerechnenClick();
    void ErgebnisAnsagen();
    void Btn_LoeschenClick();
    void Btn_EndeClick();
    void Btn_AboutClick();
    void Eingabe_Ablehnen(bool &Fehler, const QString &Meldungstext);

    QLabel *const Pan_Titel;
    QLabel *const Pan_Anfrage;
    QLineEdit *const Ted_Groesse;
    QPushButton *const Btn_BMIBerechnen;
    QPushButton *const Btn_Loeschen;
    QLabel *const Lbl_Groesse;
    QLabel *const Lbl_Gewicht;
    QLabel *const Lbl_Alter;
    QLineEdit *const Ted_Alter;
    QLineEdit *const Ted_Geschlecht;
    QLabel *const Lbl_Geschlecht;
    QLabel *const Lbl_Ergebnis;
    QFrame *const Pan_BMI;
    platform::FittingLabel *const Lbl_BMI;
    platform::ColorLabel *const Lbl_Art;
    QPushButton *const Btn_Ende;
    QPushButton *const Btn_About;
    platform::MaskedWeightEdit *const MaE_Gewicht;
};
