#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The program's version as four numbers joined by dots.
QString Versionsnummer();
// The same for a file version given as its two 32-bit numbers, most
// significant first.
QString Versionstext(quint32 hoch, quint32 niedrig);

// The help window: where to read about the BMI, copyright, contact, licence
// and version. Built anew for every display.
class TF_Hilfe : public QDialog {
    Q_OBJECT

public:
    explicit TF_Hilfe(QWidget *parent = nullptr);

private:
    void FormCreate();
    void Btn_ZurueckClick();

    QPushButton *const Btn_Zurueck;
    QLabel *const Lbl_Link;
    QLabel *const Lbl_Copyright;
    QLabel *const Lbl_Kontakt;
    QLabel *const Lbl_Lizenz;
    QLabel *const Lbl_Version;
};
