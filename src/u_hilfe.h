#pragma once

#include "ui_u_hilfe.h"

#include <QDialog>

// The program's version as four numbers joined by dots.
QString Versionsnummer();
// The same for a file version given as its two 32-bit numbers, most
// significant first.
QString Versionstext(quint32 hoch, quint32 niedrig);

// The help window: where to read about the BMI, copyright, contact, licence
// and version. Built anew for every display; laid out in u_hilfe.ui.
class TF_Hilfe : public QDialog, private Ui::TF_Hilfe {
    Q_OBJECT

public:
    explicit TF_Hilfe(QWidget *parent = nullptr);

private:
    void FormCreate();
    void Btn_ZurueckClick();
};
