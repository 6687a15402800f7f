#include "u_bmi.h"

#include "platform/colorlabel.h"
#include "platform/errorreport.h"
#include "platform/fittinglabel.h"
#include "platform/maskedweightedit.h"
#include "platform/messagedialog.h"
#include "platform/numberconversion.h"
#include "platform/screen.h"
#include "platform/shutdownflag.h"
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
bool Fehler_Gewicht = false;
bool Fehler_Groesse = false;
bool Fehler_Alter = false;
bool Fehler_Geschlecht = false;

bool Eingabefehler()
{
    return Fehler_Gewicht || Fehler_Groesse || Fehler_Alter || Fehler_Geschlecht;
}

namespace {

// The window as designed, in pixels at 96 dpi; Qt scales it to the screen.
struct Entwurf {
    static constexpr QSize Fenster{417, 340};
    static constexpr QPoint FensterPlatz{1200, 150};
    static constexpr QRect Pan_Titel{8, 9, 392, 31};
    static constexpr QRect Pan_Anfrage{8, 47, 392, 28};
    static constexpr QRect Ted_Groesse{165, 126, 48, 23};
    static constexpr QRect Btn_BMIBerechnen{40, 296, 106, 25};
    static constexpr QRect Btn_Loeschen{184, 296, 70, 25};
    static constexpr QPoint Lbl_Groesse{8, 128};
    static constexpr QPoint Lbl_Gewicht{8, 92};
    static constexpr QPoint Lbl_Alter{8, 168};
    static constexpr QRect Ted_Alter{165, 166, 48, 23};
    static constexpr QRect Ted_Geschlecht{165, 207, 48, 23};
    static constexpr QPoint Lbl_Geschlecht{8, 209};
    static constexpr QRect Lbl_Ergebnis{8, 256, 145, 22};
    static constexpr QRect Pan_BMI{165, 256, 48, 24};
    static constexpr QRect Lbl_BMI{0, 0, 48, 24};
    static constexpr QRect Lbl_Art{224, 256, 186, 22};
    static constexpr QRect Btn_Ende{288, 296, 75, 25};
    static constexpr QRect Btn_About{288, 87, 75, 25};
    static constexpr QRect MaE_Gewicht{165, 90, 48, 23};

    static constexpr int Schrift = 12;      // Arial, character height in pixels
    static constexpr int TitelSchrift = 19; // Arial bold
    static constexpr int BMISchrift = 19;   // Segoe UI bold, for the panel
};

const QString Fenstertitel = QStringLiteral("Raza ZAZ");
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

template <typename W> W *Bauen(W *widget, const char *name, const QRect &platz)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(platz);
    return widget;
}

// A panel: caption on a raised one-pixel bevel, shown black even though it
// is disabled.
QLabel *Panel(QLabel *panel, const QFont &schrift, Qt::Alignment ausrichtung)
{
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setFont(schrift);
    panel->setAlignment(ausrichtung | Qt::AlignVCenter);
    panel->setEnabled(false);
    QPalette farben = panel->palette();
    farben.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
    panel->setPalette(farben);
    return panel;
}

// A caption that sizes itself to its text from its designed place.
QLabel *Beschriftung(QLabel *label, const char *name, const QPoint &platz)
{
    label->setObjectName(QLatin1String(name));
    label->setFont(Arial(Entwurf::Schrift));
    label->move(platz);
    return label;
}

QLineEdit *Eingabefeld(QLineEdit *feld, int hoechstens, bool nurZiffern)
{
    feld->setFont(Arial(Entwurf::Schrift));
    if (hoechstens > 0)
        feld->setMaxLength(hoechstens);
    if (nurZiffern) {
        static const QRegularExpression Ziffern(QStringLiteral("[0-9]*"));
        feld->setValidator(new QRegularExpressionValidator(Ziffern, feld));
    }
    return feld;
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
    , Pan_Titel(Panel(Bauen(new QLabel(this), "Pan_Titel", Entwurf::Pan_Titel),
                      Arial(Entwurf::TitelSchrift, true), Qt::AlignHCenter))
    , Pan_Anfrage(Panel(Bauen(new QLabel(this), "Pan_Anfrage", Entwurf::Pan_Anfrage),
                        Arial(Entwurf::Schrift), Qt::AlignLeft))
    , Ted_Groesse(
          Eingabefeld(Bauen(new QLineEdit(this), "Ted_Groesse", Entwurf::Ted_Groesse), 0, true))
    , Btn_BMIBerechnen(Bauen(new QPushButton(this), "Btn_BMIBerechnen", Entwurf::Btn_BMIBerechnen))
    , Btn_Loeschen(Bauen(new QPushButton(this), "Btn_Loeschen", Entwurf::Btn_Loeschen))
    , Lbl_Groesse(Beschriftung(new QLabel(this), "Lbl_Groesse", Entwurf::Lbl_Groesse))
    , Lbl_Gewicht(Beschriftung(new QLabel(this), "Lbl_Gewicht", Entwurf::Lbl_Gewicht))
    , Lbl_Alter(Beschriftung(new QLabel(this), "Lbl_Alter", Entwurf::Lbl_Alter))
    , Ted_Alter(Eingabefeld(Bauen(new QLineEdit(this), "Ted_Alter", Entwurf::Ted_Alter), 2, true))
    , Ted_Geschlecht(Eingabefeld(
          Bauen(new QLineEdit(this), "Ted_Geschlecht", Entwurf::Ted_Geschlecht), 1, false))
    , Lbl_Geschlecht(Beschriftung(new QLabel(this), "Lbl_Geschlecht", Entwurf::Lbl_Geschlecht))
    , Lbl_Ergebnis(Bauen(new QLabel(this), "Lbl_Ergebnis", Entwurf::Lbl_Ergebnis))
    , Pan_BMI(Bauen(new QFrame(this), "Pan_BMI", Entwurf::Pan_BMI))
    , Lbl_BMI(Bauen(new platform::FittingLabel(Pan_BMI), "Lbl_BMI", Entwurf::Lbl_BMI))
    , Lbl_Art(Bauen(new platform::ColorLabel(this), "Lbl_Art", Entwurf::Lbl_Art))
    , Btn_Ende(Bauen(new QPushButton(this), "Btn_Ende", Entwurf::Btn_Ende))
    , Btn_About(Bauen(new QPushButton(this), "Btn_About", Entwurf::Btn_About))
    , MaE_Gewicht(Bauen(new platform::MaskedWeightEdit(this), "MaE_Gewicht", Entwurf::MaE_Gewicht))
{
    setObjectName(QStringLiteral("F_RazaZAZ"));
    setWindowTitle(Fenstertitel);
    // A normal window, so that taskbars and the window switcher list it; a close box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(Entwurf::Fenster);

    Lbl_Ergebnis->setFont(Arial(Entwurf::Schrift));
    Lbl_Ergebnis->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Pan_BMI->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Pan_BMI->setLineWidth(1);
    Pan_BMI->setFont(Schrift(QStringLiteral("Segoe UI"), Entwurf::BMISchrift, true));
    Lbl_BMI->setFont(Arial(Entwurf::Schrift));
    Lbl_BMI->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Lbl_Art->setFont(Arial(Entwurf::Schrift));
    Lbl_Art->setAlignment(Qt::AlignCenter);
    MaE_Gewicht->setFont(Arial(Entwurf::Schrift));

    setTabOrder(MaE_Gewicht, Ted_Groesse);
    setTabOrder(Ted_Groesse, Ted_Alter);
    setTabOrder(Ted_Alter, Ted_Geschlecht);
    setTabOrder(Ted_Geschlecht, Btn_BMIBerechnen);
    setTabOrder(Btn_BMIBerechnen, Btn_Loeschen);
    setTabOrder(Btn_Loeschen, Btn_Ende);
    setTabOrder(Btn_Ende, Btn_About);
    // The window opens with the first box of the tab order ready for typing.
    MaE_Gewicht->setFocus();

    // Screen readers name each box after the caption in front of it.
    Lbl_Gewicht->setBuddy(MaE_Gewicht);
    Lbl_Groesse->setBuddy(Ted_Groesse);
    Lbl_Alter->setBuddy(Ted_Alter);
    Lbl_Geschlecht->setBuddy(Ted_Geschlecht);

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
    FormCreate();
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

    Btn_LoeschenClick();
    MaE_Gewicht->setWeightText(QStringLiteral("0,0"));
}

void TF_RazaZAZ::Btn_LoeschenClick()
{
    MaE_Gewicht->setWeightText(QString());
    Ted_Groesse->clear();
    Ted_Alter->clear();
    Ted_Geschlecht->clear();
    Lbl_BMI->setFarbe(platform::Weiss);
    Lbl_BMI->setFittedText(QString());
    Lbl_Art->setFarbe(platform::KeineFarbe);
    Lbl_Art->clear();
    // An empty display has nothing to say; its caption is read out on its own.
    Lbl_BMI->setAccessibleName(QString());
    Btn_BMIBerechnen->setAccessibleDescription(QString());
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
    Signalton(FehlerFrequenz, FehlerDauer);
    platform::MessageDialog::show(Meldungstext);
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

// Qt 6.4 has no announcement event. Screen readers read out a changed description of the
// control that has the focus, which after a key press or a click is the calculate button; the
// displays' own names change as well, for those who go and look.
void TF_RazaZAZ::ErgebnisAnsagen()
{
    const QString bmi = (Texte.Txt_Ergebnis + u' ' + Lbl_BMI->text()).trimmed();
    Lbl_BMI->setAccessibleName(bmi);
    const QString kategorie = Lbl_Art->text();
    Btn_BMIBerechnen->setAccessibleDescription(
        kategorie.isEmpty() ? bmi : bmi + QStringLiteral(", ") + kategorie);
}

void TF_RazaZAZ::BMI_Farbe(float BMI, qint32 Alter, QChar Geschlecht)
{
    if (Alter > AeltestesKind) {
        Erwachsene(BMI, Geschlecht);
        return;
    }
    if (Geschlecht == u'w' || Geschlecht == u'f')
        Maedchen(BMI, Alter);
    else if (Geschlecht == u'm')
        Jungen(BMI, Alter);
}

void TF_RazaZAZ::Erwachsene(float BMI, QChar Geschlecht)
{
    if (const auto kategorie = KategorieErwachsene(BMI, Geschlecht))
        Wertung(*kategorie);
}

void TF_RazaZAZ::Maedchen(float BMI, qint32 Alter)
{
    if (const auto kategorie = KategorieMaedchen(BMI, Alter))
        Wertung(*kategorie);
}

void TF_RazaZAZ::Jungen(float BMI, qint32 Alter)
{
    if (const auto kategorie = KategorieJungen(BMI, Alter))
        Wertung(*kategorie);
}

void TF_RazaZAZ::Wertung(Kategorie kategorie)
{
    if (!IstKategorie(kategorie))
        return;
    Lbl_Art->setFarbe(KategorieFarbe(kategorie));
    Lbl_Art->setText(KategorieText(kategorie));
}
