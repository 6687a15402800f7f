#pragma once

#include "bewertung.h"
#include "ui_u_bmi.h"

#include <QWidget>

namespace platform {
class Announcer;
}

// Committed entries. A clear of the window forgets the weight, so that no result comes from a
// weight no longer on screen; the others are checked anew on every calculation.
extern double Gewicht;   // kilograms
extern float Groesse;    // metres
extern qint32 Alter;     // whole years
extern QChar Geschlecht; // 'w', 'm' or 'f'
extern float BMI_Wert;   // kg/m², the last one computed

// Whether one of the entries was refused at the last check.
bool Eingabefehler();

// The calculator's main window; its controls are laid out in u_bmi.ui.
class TF_RazaZAZ : public QWidget, private Ui::TF_RazaZAZ {
    Q_OBJECT

public:
    explicit TF_RazaZAZ(QWidget *parent = nullptr);

    void Wertung(Kategorie kategorie);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void TafelnTextfarbeSetzen();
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
    void BMI_Farbe(float BMI, qint32 Alter, QChar Geschlecht);
    void Eingabe_Ablehnen(bool &Fehler, const QString &Meldungstext);

    platform::Announcer *Ansage;
};
