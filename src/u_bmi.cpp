#include "u_bmi.h"

#include "platform/announcer.h"
#include "platform/colorlabel.h"
#include "platform/errorreport.h"
#include "platform/fittinglabel.h"
#include "platform/maskedweightedit.h"
#include "platform/messagedialog.h"
#include "platform/numberconversion.h"
#include "platform/processstate.h"
#include "platform/roomfortext.h"
#include "platform/screen.h"
#include "platform/shutdownflag.h"
#include "platform/unmaximisable.h"
#include "u_hilfe.h"
#include "u_start.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

double Gewicht = 0;
float Groesse = 0;
qint32 Alter = 0;
QChar Geschlecht;
float BMI_Wert = 0;

namespace {

// The check flags, one per entry.
bool Fehler_Gewicht = false;
bool Fehler_Groesse = false;
bool Fehler_Alter = false;
bool Fehler_Geschlecht = false;

// The entries and flags as the process starts with them.
const platform::ProcessState::Registration Eingabenzustand{[] {
    Gewicht = 0;
    Groesse = 0;
    Alter = 0;
    Geschlecht = QChar();
    BMI_Wert = 0;
    Fehler_Gewicht = false;
    Fehler_Groesse = false;
    Fehler_Alter = false;
    Fehler_Geschlecht = false;
}};

} // namespace

bool Eingabefehler()
{
    return Fehler_Gewicht || Fehler_Groesse || Fehler_Alter || Fehler_Geschlecht;
}

namespace {

// Where the window opens, in pixels at 96 dpi, and its fonts' character
// heights in pixels; Qt scales both to the screen.
struct Entwurf {
    static constexpr QPoint FensterPlatz{1200, 150};
    static constexpr int Schrift = 12;      // Arial
    static constexpr int TitelSchrift = 19; // Arial bold
    static constexpr int BMISchrift = 19;   // Segoe UI bold, for the panel
};

const QString Altersmeldung = QStringLiteral("Das Alter muß größer als 6 sein!");

constexpr qint32 MindestGroesse = 100; // centimetres
constexpr qint32 MindestAlter = 7;
constexpr quint16 FehlerFrequenz = 1000;
constexpr qint32 FehlerDauer = 250;

// The weight box's comma is its decimal mark whatever the user's locale, so
// the weight is read with the comma as decimal point.
const platform::Separators GewichtsTrenner{u',', u'.'};

QFont Schrift(const QString &familie, int pixel, bool fett)
{
    QFont schrift(familie);
    schrift.setPixelSize(pixel);
    schrift.setBold(fett);
    return schrift;
}

QFont Arial(int pixel, bool fett = false)
{
    return Schrift(QStringLiteral("Arial"), pixel, fett);
}

void SetzeBeschriftung(QWidget *w, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(text);
    else if (auto *knopf = qobject_cast<QPushButton *>(w))
        knopf->setText(text);
}

} // namespace

TF_RazaZAZ::TF_RazaZAZ(QWidget *parent)
    : QWidget(parent)
    , Ansage(new platform::Announcer(this))
{
    setupUi(this);
    // A normal window, so that taskbars and the window switcher list it; a close box only. On
    // Windows the thin border of a fixed-size window; elsewhere Qt ignores that hint.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Qt's own title bar on Wayland offers maximise all the same.
    platform::Unmaximisable::attach(this);

    // A form stores fonts in points; this window is designed with character heights in
    // pixels, so its fonts are set here.
    for (QWidget *widget : std::initializer_list<QWidget *>{
             Pan_Anfrage, Lbl_Gewicht, Lbl_Groesse, Lbl_Alter, Lbl_Geschlecht, Lbl_Ergebnis,
             Lbl_BMI, Lbl_Art, MaE_Gewicht, Ted_Groesse, Ted_Alter, Ted_Geschlecht})
        widget->setFont(Arial(Entwurf::Schrift));
    Pan_Titel->setFont(Arial(Entwurf::TitelSchrift, true));
    Pan_BMI->setFont(Schrift(QStringLiteral("Segoe UI"), Entwurf::BMISchrift, true));

    static const QRegularExpression Ziffern(QStringLiteral("[0-9]*"));
    for (QLineEdit *feld : {Ted_Groesse, Ted_Alter})
        feld->setValidator(new QRegularExpressionValidator(Ziffern, feld));

    // The window opens with the first box of the tab order ready for typing.
    MaE_Gewicht->setFocus();

    using platform::ErrorReport;
    connect(Btn_BMIBerechnen, &QPushButton::clicked, this,
            ErrorReport::guard(this, &TF_RazaZAZ::Btn_BMIBerechnenClick));
    connect(Btn_Loeschen, &QPushButton::clicked, this,
            ErrorReport::guard(this, &TF_RazaZAZ::Btn_LoeschenClick));
    connect(Btn_Ende, &QPushButton::clicked, this,
            ErrorReport::guard(this, &TF_RazaZAZ::Btn_EndeClick));
    connect(Btn_About, &QPushButton::clicked, this,
            ErrorReport::guard(this, &TF_RazaZAZ::Btn_AboutClick));
    connect(MaE_Gewicht, &platform::MaskedWeightEdit::exited, this,
            ErrorReport::guard(this, &TF_RazaZAZ::MaE_GewichtExit));

    platform::Screen::placeWindow(this, Entwurf::FensterPlatz);
    TafelnTextfarbeSetzen();
    FormCreate();
}

// The title and request panels are disabled as designed, yet their text reads as the window's
// own, in the desktop's colours, not greyed out.
void TF_RazaZAZ::TafelnTextfarbeSetzen()
{
    const QColor text = palette().color(QPalette::Active, QPalette::WindowText);
    for (QLabel *tafel : {Pan_Titel, Pan_Anfrage}) {
        QPalette farben = tafel->palette();
        farben.setColor(QPalette::Disabled, QPalette::WindowText, text);
        tafel->setPalette(farben);
    }
}

void TF_RazaZAZ::changeEvent(QEvent *event)
{
    // The desktop's colour scheme changed.
    if (event->type() == QEvent::PaletteChange)
        TafelnTextfarbeSetzen();
    QWidget::changeEvent(event);
}

void TF_RazaZAZ::FormCreate()
{
    const std::pair<QWidget *, QString TTexte::*> beschriftungen[] = {
        {Pan_Titel, &TTexte::Txt_Titel},       {Pan_Anfrage, &TTexte::Txt_Anfrage},
        {Lbl_Gewicht, &TTexte::Txt_Gewicht},   {Lbl_Groesse, &TTexte::Txt_Groesse},
        {Lbl_Alter, &TTexte::Txt_Alter},       {Lbl_Geschlecht, &TTexte::Txt_Geschlecht},
        {Lbl_Ergebnis, &TTexte::Txt_Ergebnis}, {Btn_BMIBerechnen, &TTexte::Txt_Berechnen},
        {Btn_Loeschen, &TTexte::Txt_Loeschen}, {Btn_Ende, &TTexte::Txt_Ende},
        {Btn_About, &TTexte::Txt_Ueber},
    };
    for (const auto &[widget, eintrag] : beschriftungen)
        SetzeBeschriftung(widget, Texte.*eintrag);

    // These size themselves to their captions, keeping their designed place.
    for (QLabel *label : {Lbl_Gewicht, Lbl_Groesse, Lbl_Alter, Lbl_Geschlecht})
        label->adjustSize();
    for (QPushButton *knopf : {Btn_BMIBerechnen, Btn_Loeschen})
        knopf->resize(knopf->sizeHint().width(), knopf->height());
    // A desktop font larger than the design allows for grows the whole window.
    platform::RoomForText::fit(this);

    Btn_LoeschenClick();
    MaE_Gewicht->setWeightText(QStringLiteral("0,0"));
}

void TF_RazaZAZ::Btn_LoeschenClick()
{
    MaE_Gewicht->setWeightText(QString());
    // The empty box stands for no weight at all: a calculation now refuses it.
    Gewicht = 0;
    Ted_Groesse->clear();
    Ted_Alter->clear();
    Ted_Geschlecht->clear();
    Lbl_BMI->setColor(platform::Weiss);
    Lbl_BMI->setFittedText(QString());
    Lbl_Art->setColor(platform::KeineFarbe);
    Lbl_Art->clear();
}

void TF_RazaZAZ::Btn_EndeClick()
{
    close();
}

void TF_RazaZAZ::Btn_AboutClick()
{
    TF_Hilfe F_Hilfe(this); // over the main window, for the window manager too
    F_Hilfe.exec();
}

void TF_RazaZAZ::closeEvent(QCloseEvent *event)
{
    // Ends a tone that is sounding so that the program can wind down.
    platform::ShutdownFlag::set();
    QWidget::closeEvent(event);
}

void TF_RazaZAZ::MaE_GewichtExit()
{
    QString bereinigt = MaE_Gewicht->weightText();
    bereinigt.remove(QLatin1Char(' '));
    bereinigt.truncate(5);
    MaE_Gewicht->setWeightText(bereinigt);
    Gewicht = platform::NumberConversion::toFloat(bereinigt, GewichtsTrenner);
}

void TF_RazaZAZ::Eingabe_Ablehnen(bool &Fehler, const QString &Meldungstext)
{
    Fehler = true;
    // Built while the tone sounds, the box appears as it ends.
    platform::MessageDialog::prepare(Meldungstext, this);
    Signalton(FehlerFrequenz, FehlerDauer);
    platform::MessageDialog::show(Meldungstext, this);
}

void TF_RazaZAZ::MaE_GewichtCheck()
{
    // A weight of 0 would be classified as strong underweight.
    if (Gewicht <= 0)
        Eingabe_Ablehnen(Fehler_Gewicht, Texte.Txt_Fehler_Gewicht);
    else
        Fehler_Gewicht = false;
}

void TF_RazaZAZ::Ted_GroesseCheck()
{
    const double wert = platform::NumberConversion::toFloat(Ted_Groesse->text());
    if (wert < MindestGroesse) {
        Eingabe_Ablehnen(Fehler_Groesse, Texte.Txt_Fehler_Groesse);
        return;
    }
    Fehler_Groesse = false;
    Groesse = float(wert / 100);
}

void TF_RazaZAZ::Ted_AlterCheck()
{
    const qint32 wert = platform::NumberConversion::toInt(Ted_Alter->text());
    if (wert < MindestAlter) {
        Eingabe_Ablehnen(Fehler_Alter, Altersmeldung);
        return;
    }
    Fehler_Alter = false;
    Alter = wert;
}

void TF_RazaZAZ::Ted_GeschlechtCheck()
{
    QString text = Ted_Geschlecht->text();
    for (QChar &zeichen : text)
        if (zeichen >= u'A' && zeichen <= u'Z')
            zeichen = QChar(zeichen.unicode() + (u'a' - u'A'));

    if (text == u"w" || text == u"m" || text == u"f") {
        Fehler_Geschlecht = false;
        Geschlecht = text.front();
        return;
    }
    Eingabe_Ablehnen(Fehler_Geschlecht, Texte.Txt_Fehler_Geschlecht);
}

void TF_RazaZAZ::Btn_BMIBerechnenClick()
{
    // A screen reader presses the button without moving the focus; the
    // weight is then committed as leaving the box would have done.
    if (MaE_Gewicht->hasFocus())
        MaE_GewichtExit();
    MaE_GewichtCheck();
    Ted_GroesseCheck();
    Ted_AlterCheck();
    Ted_GeschlechtCheck();
    if (Eingabefehler())
        return;

    BMI_Wert = BMI_Berechnen(Gewicht, Groesse);
    BMI_Farbe(BMI_Wert, Alter, Geschlecht);
    Lbl_BMI->setFittedText(platform::NumberConversion::formatFixed1(BMI_Wert));
    ErgebnisAnsagen();
}

// Said at once, wherever the focus is; the displays are read by their texts beside their captions.
void TF_RazaZAZ::ErgebnisAnsagen()
{
    const QString bmi = (Texte.Txt_Ergebnis + u' ' + Lbl_BMI->text()).trimmed();
    const QString kategorie = Lbl_Art->text();
    Ansage->announce(kategorie.isEmpty() ? bmi : bmi + QStringLiteral(", ") + kategorie);
}

// The table is chosen and searched without the window (bewertung.h); the window shows what
// it found.
void TF_RazaZAZ::BMI_Farbe(float BMI, qint32 Alter, QChar Geschlecht)
{
    if (const auto kategorie = Einstufen(BMI, Alter, Geschlecht))
        Wertung(*kategorie);
}

void TF_RazaZAZ::Wertung(Kategorie kategorie)
{
    if (!IstKategorie(kategorie))
        return;
    Lbl_Art->setColor(KategorieFarbe(kategorie));
    Lbl_Art->setText(KategorieText(kategorie));
}
