/*
 * Drives the program's main window through its widgets and checks layout, fonts, captions,
 * calculation, refusals, keyboard use, closing and what a screen reader is told. A test shows the
 * window through m_fenster, types or clicks, then compares widget properties, program-wide values
 * such as Gewicht and Alter, and the log. The tone and the dialog answerer are both built on
 * m_log, so one comparison covers what happened and in which order. prepare() and tidyUp() frame a
 * test: the helpers have to be there while the window works and must outlive it.
 */
#include "platform/colorlabel.h"
#include "platform/maskedweightedit.h"
#include "platform/screen.h"
#include "platform/separators.h"
#include "platform/shutdownflag.h"
#include "testhelpers.h"
#include "u_bmi.h"
#include "u_start.h"

#include <QAccessible>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// The bare message text. The log puts "message " in front of a message box, so the rows that
// expect this one add the prefix themselves.
const QString Altersmeldung = QStringLiteral("Das Alter muß größer als 6 sein!");

// What a screen reader is told about WIDGET.
QString zugaenglich(QWidget *widget, QAccessible::Text was)
{
    // Qt keeps the interface in its own cache, so it is not deleted here. The result can be null;
    // the visible replacement text then makes both kinds of check fail, a comparison with a name
    // as well as a test for an empty text.
    QAccessibleInterface *schnittstelle = QAccessible::queryAccessibleInterface(widget);
    return schnittstelle ? schnittstelle->text(was) : QStringLiteral("<not accessible>");
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and feeds a slot with the rows
// of its namesake ending in _data. A new test has to be declared here as a private slot, or it is
// not run. Q_OBJECT in a .cpp file also needs the .moc include at the end.
class TestHauptfenster : public ProgramFixture {
    Q_OBJECT

protected:
    void prepare() override;
    void tidyUp() override;

private slots:
    void aufbau_data();
    void aufbau();
    void schriften_data();
    void schriften();
    void tafeln();
    void anfangszustand();
    void beschriftungen_data();
    void beschriftungen();
    void tabulatorReihenfolge();

    void berechnung_data();
    void berechnung();
    void ablehnungen_data();
    void ablehnungen();
    void umwandlungsfehlerLaesstWerteStehen();
    void gewichtsfeldMitKommaUnterPunktTrenner();
    void loeschenBehaeltGewicht();
    void knopfdruckOhneFokuswechselUebernimmtGewicht();
    void hilfeFensterOeffnetUndSchliesst();
    void sofortTippen();
    void tastenDrueckenKnoepfe_data();
    void tastenDrueckenKnoepfe();
    void enterImEingabefeldTutNichts_data();
    void enterImEingabefeldTutNichts();
    void endeSchliesstFenster();
    void schliessenWaehrendTon();
    void zugaenglichkeit();

private:
    // The tests read the log and the labels directly after this call, so the press has to be dealt
    // with completely, tone and messages included, by the time it returns.
    void berechnen() { m_fenster.click("Btn_BMIBerechnen"); }

    // Members are destroyed in reverse order, so the log, declared ahead of the helpers built on
    // it, outlives them.
    Protokoll m_log;
    std::unique_ptr<RecordingTone> m_ton;
    std::unique_ptr<DialogAnswerer> m_antwort;
    MainWindowDriver m_fenster;
};

void TestHauptfenster::prepare()
{
    // Many tests compare the whole log, not just its end, so an entry left over from an earlier
    // test or row would make the next one fail. The log is emptied before the helpers that fill it
    // are made.
    m_log.clear();
    m_ton = std::make_unique<RecordingTone>(m_log);
    m_antwort = std::make_unique<DialogAnswerer>(m_log);
}

void TestHauptfenster::tidyUp()
{
    // The window goes first, while the tone and the answerer still exist. Closing or destroying it
    // may still involve them, as the test that closes the window during a tone shows.
    m_fenster.reset();
    m_antwort.reset();
    m_ton.reset();
}

void TestHauptfenster::aufbau_data()
{
    QTest::addColumn<QString>("name");
    // The rectangles give x, y, width and height relative to the widget's parent, which for most
    // rows is the window.
    QTest::addColumn<QRect>("platz");

    QTest::newRow("title") << u"Pan_Titel"_s << QRect(8, 9, 392, 31);
    QTest::newRow("request") << u"Pan_Anfrage"_s << QRect(8, 47, 392, 28);
    QTest::newRow("weight") << u"MaE_Gewicht"_s << QRect(165, 90, 48, 23);
    QTest::newRow("height") << u"Ted_Groesse"_s << QRect(165, 126, 48, 23);
    QTest::newRow("age") << u"Ted_Alter"_s << QRect(165, 166, 48, 23);
    QTest::newRow("sex") << u"Ted_Geschlecht"_s << QRect(165, 207, 48, 23);
    QTest::newRow("result") << u"Lbl_Ergebnis"_s << QRect(8, 256, 145, 22);
    QTest::newRow("bmi panel") << u"Pan_BMI"_s << QRect(165, 256, 48, 24);
    // This label lies inside Pan_BMI, so its corner is 0, 0 although the panel itself is at 165,
    // 256. With 48 by 24 it covers the whole panel.
    QTest::newRow("bmi") << u"Lbl_BMI"_s << QRect(0, 0, 48, 24);
    QTest::newRow("category") << u"Lbl_Art"_s << QRect(224, 256, 186, 22);
    QTest::newRow("quit") << u"Btn_Ende"_s << QRect(288, 296, 75, 25);
    QTest::newRow("about") << u"Btn_About"_s << QRect(288, 87, 75, 25);
}

void TestHauptfenster::aufbau()
{
    QFETCH(QString, name);
    QFETCH(QRect, platz);
    m_fenster.show();

    const auto *widget = m_fenster.window()->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), platz);
    QCOMPARE(m_fenster.window()->windowTitle(), QStringLiteral("Raza ZAZ"));
    QCOMPARE(m_fenster.window()->size(), QSize(417, 340));
    // Equal minimum and maximum sizes mean that the user cannot resize the window, which the fixed
    // rectangles rely on.
    QCOMPARE(m_fenster.window()->minimumSize(), m_fenster.window()->maximumSize());
}

void TestHauptfenster::schriften_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("familie");
    QTest::addColumn<int>("pixel");
    QTest::addColumn<bool>("fett");

    QTest::newRow("title") << u"Pan_Titel"_s << u"Arial"_s << 19 << true;
    QTest::newRow("request") << u"Pan_Anfrage"_s << u"Arial"_s << 12 << false;
    QTest::newRow("weight caption") << u"Lbl_Gewicht"_s << u"Arial"_s << 12 << false;
    QTest::newRow("sex caption") << u"Lbl_Geschlecht"_s << u"Arial"_s << 12 << false;
    QTest::newRow("weight") << u"MaE_Gewicht"_s << u"Arial"_s << 12 << false;
    QTest::newRow("height") << u"Ted_Groesse"_s << u"Arial"_s << 12 << false;
    QTest::newRow("sex") << u"Ted_Geschlecht"_s << u"Arial"_s << 12 << false;
    QTest::newRow("result") << u"Lbl_Ergebnis"_s << u"Arial"_s << 12 << false;
    // The panel's large bold font must not reach the label inside it. A Qt child without a font of
    // its own inherits its parent's, so Lbl_BMI in the next row needs Arial 12 set explicitly.
    QTest::newRow("bmi panel") << u"Pan_BMI"_s << u"Segoe UI"_s << 19 << true;
    QTest::newRow("bmi") << u"Lbl_BMI"_s << u"Arial"_s << 12 << false;
    QTest::newRow("category") << u"Lbl_Art"_s << u"Arial"_s << 12 << false;
}

// The window is designed with character heights in pixels.
void TestHauptfenster::schriften()
{
    QFETCH(QString, name);
    QFETCH(QString, familie);
    QFETCH(int, pixel);
    QFETCH(bool, fett);
    m_fenster.show();

    const QFont schrift = m_fenster.child(qPrintable(name))->font();
    // family() returns the family that was asked for, not the one found on the machine, so this
    // holds even where Arial is not installed. pixelSize() is -1 for a font set in points, so the
    // next check also proves that the size was given in pixels.
    QCOMPARE(schrift.family(), familie);
    QCOMPARE(schrift.pixelSize(), pixel);
    QCOMPARE(schrift.bold(), fett);
}

// The two panels at the top show black captions on a raised bevel and take no
// input; the result panel is raised too.
void TestHauptfenster::tafeln()
{
    m_fenster.show();

    for (const char *name : {"Pan_Titel", "Pan_Anfrage", "Pan_BMI"}) {
        auto *tafel = m_fenster.child<QFrame>(name);
        QCOMPARE(tafel->frameShape(), QFrame::Panel);
        QCOMPARE(tafel->frameShadow(), QFrame::Raised);
        QCOMPARE(tafel->lineWidth(), 1);
    }
    for (const char *name : {"Pan_Titel", "Pan_Anfrage"}) {
        auto *tafel = m_fenster.child<QLabel>(name);
        QVERIFY2(!tafel->isEnabled(), name);
        // A disabled widget is painted with the Disabled colour group, which styles usually make
        // grey. Black has to be set in that very group for the captions to stay readable.
        QCOMPARE(tafel->palette().color(QPalette::Disabled, QPalette::WindowText),
                 QColor(Qt::black));
    }
    QVERIFY(m_fenster.child("Pan_BMI")->isEnabled());
    QCOMPARE(m_fenster.child<QLabel>("Pan_Titel")->alignment(), Qt::AlignCenter);
    QCOMPARE(m_fenster.child<QLabel>("Pan_Anfrage")->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    QCOMPARE(m_fenster.child<QLabel>("Lbl_Art")->alignment(), Qt::AlignCenter);
    // The parent matters for the geometry too: the label's 0, 0 position is only right inside the
    // panel.
    QCOMPARE(m_fenster.child("Lbl_BMI")->parentWidget(), m_fenster.child("Pan_BMI"));
}

void TestHauptfenster::anfangszustand()
{
    m_fenster.show();

    // The box has three places before the comma and one behind it. At the start a 0 stands in the
    // first and in the last place, with two blanks between; after clearing, the same box shows
    // blanks only.
    QCOMPARE(m_fenster.child<platform::MaskedWeightEdit>("MaE_Gewicht")->weightText(),
             QStringLiteral("0  ,0"));
    QCOMPARE(QApplication::focusWidget(), m_fenster.child("MaE_Gewicht"));
    QVERIFY(m_fenster.child<QLineEdit>("Ted_Groesse")->text().isEmpty());
    QVERIFY(m_fenster.child<QLineEdit>("Ted_Alter")->text().isEmpty());
    QVERIFY(m_fenster.child<QLineEdit>("Ted_Geschlecht")->text().isEmpty());
    auto *bmi = m_fenster.child<platform::ColorLabel>("Lbl_BMI");
    // The BMI field has a white background from the start, while the category label stays unfilled
    // until a result gives it a colour.
    QCOMPARE(bmi->color(), platform::Weiss);
    QVERIFY(bmi->autoFillBackground());
    QVERIFY(bmi->text().isEmpty());
    auto *art = m_fenster.child<platform::ColorLabel>("Lbl_Art");
    QVERIFY(!art->autoFillBackground());
    QVERIFY(art->text().isEmpty());
    // Two characters limit the age to 99, and one character is enough for the sex, which is
    // entered as a single letter.
    QCOMPARE(m_fenster.child<QLineEdit>("Ted_Alter")->maxLength(), 2);
    QCOMPARE(m_fenster.child<QLineEdit>("Ted_Geschlecht")->maxLength(), 1);
    // Return and Enter press the button that has the focus.
    for (const char *knopf : {"Btn_BMIBerechnen", "Btn_Loeschen", "Btn_Ende", "Btn_About"})
        QVERIFY2(m_fenster.child<QPushButton>(knopf)->autoDefault(), knopf);
}

void TestHauptfenster::beschriftungen_data()
{
    QTest::addColumn<QString>("sprache");
    QTest::addColumn<QStringList>("texte"); // title, result label, calculate, about

    QTest::newRow("DEU") << u"DEU"_s
                         << QStringList{u"Dein Body Mass Index"_s, u"Raza ZAZ beträgt"_s,
                                        u"BMI berechnen"_s, u"Über"_s};
    QTest::newRow("ENG") << u"ENG"_s
                         << QStringList{u"Your Body Mass Index"_s, u"Your BMI is"_s,
                                        u"Calculate BMI"_s, u"About"_s};
    // Language codes are matched with their case, so "deu" is unknown and selects nothing. The
    // captions then stay empty instead of falling back to German.
    QTest::newRow("unknown language") << u"deu"_s << QStringList{u""_s, u""_s, u""_s, u""_s};
}

void TestHauptfenster::beschriftungen()
{
    QFETCH(QString, sprache);
    QFETCH(QStringList, texte);
    // Texte is shared by the whole program. Emptying it first keeps captions from an earlier
    // choice out of the unknown-language row. The choice has to come before show(), as the window
    // is expected to open with the chosen captions.
    Texte = TTexte{};
    Texte_Waehlen(sprache);
    m_fenster.show();

    QCOMPARE(m_fenster.child<QLabel>("Pan_Titel")->text(), texte[0]);
    QCOMPARE(m_fenster.child<QLabel>("Lbl_Ergebnis")->text(), texte[1]);
    QCOMPARE(m_fenster.child<QPushButton>("Btn_BMIBerechnen")->text(), texte[2]);
    QCOMPARE(m_fenster.child<QPushButton>("Btn_About")->text(), texte[3]);
    // These two are compared with Texte itself, so they check that the window uses the selected
    // texts, not what the texts say. The title bar further down is the same in every row.
    QCOMPARE(m_fenster.child<QLabel>("Lbl_Gewicht")->text(), Texte.Txt_Gewicht);
    QCOMPARE(m_fenster.child<QPushButton>("Btn_Loeschen")->text(), Texte.Txt_Loeschen);
    QCOMPARE(m_fenster.window()->windowTitle(), QStringLiteral("Raza ZAZ"));
}

void TestHauptfenster::tabulatorReihenfolge()
{
    m_fenster.show();
    m_fenster.child("MaE_Gewicht")->setFocus(Qt::TabFocusReason);

    QStringList reihenfolge{QApplication::focusWidget()->objectName()};
    // Eight presses visit the seven other controls and return to the start, so the list holds nine
    // names and ends with the one it began with. The key goes to whichever widget has the focus at
    // that moment.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reihenfolge << QApplication::focusWidget()->objectName();
    }

    QCOMPARE(reihenfolge, QStringList({"MaE_Gewicht", "Ted_Groesse", "Ted_Alter", "Ted_Geschlecht",
                                       "Btn_BMIBerechnen", "Btn_Loeschen", "Btn_Ende", "Btn_About",
                                       "MaE_Gewicht"}));
}

void TestHauptfenster::berechnung_data()
{
    QTest::addColumn<Eingaben>("werte");
    QTest::addColumn<QString>("bmi");
    QTest::addColumn<platform::Farbe>("farbe");
    QTest::addColumn<QString>("kategorie");

    // 80 kg at 1.80 m gives 80 / 3.24 = 24.69, shown as 24,7. This row types the comma itself,
    // while others leave it out.
    QTest::newRow("man, normal weight")
        << Eingaben{u"80,0"_s, u"180"_s, u"30"_s, u"m"_s} << u"24,7"_s << platform::Farbe(0xB4E0C6)
        << u"Normalgewicht"_s;
    // 97 / 2.00² is exactly 24.25. Rounding half up gives 24,3, where rounding half to even would
    // give 24,2. The capital M shows that the case of the letter does not matter.
    QTest::newRow("exactly halfway rounds up")
        << Eingaben{u"97"_s, u"200"_s, u"30"_s, u"M"_s} << u"24,3"_s << platform::Farbe(0xB4E0C6)
        << u"Normalgewicht"_s;
    // 96 / 4 is exactly 24, and the bound itself already belongs to the higher category. The man
    // with 24,3 above is still normal, so the bounds differ between the sexes.
    QTest::newRow("woman on the bound 24")
        << Eingaben{u"96"_s, u"200"_s, u"40"_s, u"W"_s} << u"24,0"_s << platform::Farbe(0x00FFFF)
        << u"Übergewicht"_s;
    // 45 / 1.5² = 20,0. The letter f is accepted just as W is, and a value that would be low for
    // an adult counts as overweight for a child.
    QTest::newRow("girl aged 8") << Eingaben{u"45"_s, u"150"_s, u"8"_s, u"f"_s} << u"20,0"_s
                                 << platform::Farbe(0x00FFFF) << u"Übergewicht"_s;
    // At a height of exactly 1 m the BMI equals the weight. The row also shows that 100 is an
    // accepted height, the neighbour of the 99 that is refused.
    QTest::newRow("boy aged 18, children's table")
        << Eingaben{u"29,5"_s, u"100"_s, u"18"_s, u"m"_s} << u"29,5"_s << platform::Farbe(0x0000FF)
        << u"starkes Übergewicht"_s;
    // The box holds three digits before the comma, so typing 1234 gives 123,4. 123.4 / 3.00² =
    // 13.71, shown as 13,7.
    QTest::newRow("fourth digit lands behind the comma")
        << Eingaben{u"1234"_s, u"300"_s, u"50"_s, u"m"_s} << u"13,7"_s << platform::Farbe(0x0000FF)
        << u"starkes Untergewicht"_s;
}

void TestHauptfenster::berechnung()
{
    QFETCH(Eingaben, werte);
    QFETCH(QString, bmi);
    QFETCH(platform::Farbe, farbe);
    QFETCH(QString, kategorie);
    m_fenster.show();

    m_fenster.enter(werte);
    berechnen();

    // An empty log proves that neither a tone nor a message came up, so the input passed all
    // checks.
    QCOMPARE(m_log, Protokoll{});
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), bmi);
    auto *art = m_fenster.child<platform::ColorLabel>("Lbl_Art");
    QCOMPARE(art->color(), farbe);
    QVERIFY(art->autoFillBackground());
    // The colour is checked twice, as the label's own value and as the palette entry it is painted
    // with, since one could be changed without the other.
    QCOMPARE(art->palette().color(QPalette::Window), platform::toQColor(farbe));
    QCOMPARE(art->text(), kategorie);
}

void TestHauptfenster::ablehnungen_data()
{
    QTest::addColumn<Eingaben>("werte");
    QTest::addColumn<Protokoll>("erwartet");

    const QString groesse = u"message Die Größe muß mehr als 100cm sein!"_s;
    const QString geschlecht = u"message Die Geschlecht muß w oder m sein!"_s;
    const QString gewicht = u"message Das Gewicht muß größer als 0 sein!"_s;
    const QString ton = u"tone 1000"_s;

    QTest::newRow("height 99") << Eingaben{u"80"_s, u"99"_s, u"30"_s, u"m"_s}
                               << Protokoll{ton, groesse};
    QTest::newRow("age 6") << Eingaben{u"80"_s, u"180"_s, u"6"_s, u"m"_s}
                           << Protokoll{ton, u"message "_s + Altersmeldung};
    // An age of 0 gets the same message as 6. The youngest accepted age in the calculation rows is
    // 8.
    QTest::newRow("age 0") << Eingaben{u"80"_s, u"180"_s, u"0"_s, u"m"_s}
                           << Protokoll{ton, u"message "_s + Altersmeldung};
    QTest::newRow("sex x") << Eingaben{u"80"_s, u"180"_s, u"30"_s, u"x"_s}
                           << Protokoll{ton, geschlecht};
    QTest::newRow("weight 0") << Eingaben{u"0"_s, u"180"_s, u"30"_s, u"m"_s}
                              << Protokoll{ton, gewicht};
    // A refusal does not stop the checks that follow it. Each one sounds its own tone and then
    // shows its own message, in the order height, age, sex.
    QTest::newRow("all three, in order")
        << Eingaben{u"80"_s, u"99"_s, u"6"_s, u"x"_s}
        << Protokoll{ton, groesse, ton, u"message "_s + Altersmeldung, ton, geschlecht};
}

void TestHauptfenster::ablehnungen()
{
    QFETCH(Eingaben, werte);
    QFETCH(Protokoll, erwartet);
    m_fenster.show();

    m_fenster.enter(werte);
    berechnen();

    QCOMPARE(m_log, erwartet);
    // Eingabefehler() still reports the error after the messages have been closed, and no part of
    // a result may show while it does.
    QVERIFY(Eingabefehler());
    QVERIFY(m_fenster.child<QLabel>("Lbl_BMI")->text().isEmpty());
    QVERIFY(m_fenster.child<QLabel>("Lbl_Art")->text().isEmpty());
}

void TestHauptfenster::umwandlungsfehlerLaesstWerteStehen()
{
    m_fenster.show();
    m_fenster.enter({"80", "180", "30", "m"});
    berechnen();
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), QStringLiteral("24,7"));

    // An empty height stops the handler before the age is looked at.
    m_fenster.child<QLineEdit>("Ted_Groesse")->clear();
    // 5 would be refused if it were read. That makes it a probe: the age kept from the first press
    // and a log without an age message prove that the handler did not get that far.
    m_fenster.child<QLineEdit>("Ted_Alter")->setText(QStringLiteral("5"));
    berechnen();

    QCOMPARE(m_log,
             Protokoll{u"error \"\" is an invalid float.\n\nDrücke OK, um weiterzumachen; das "
                       u"Programm behält alles, wie es war.\nDrücke Abbrechen, um das Programm "
                       u"sofort zu beenden."_s});
    // 30 comes from the first, successful press. A failed conversion leaves the stored values, the
    // error flags and the displayed result as they were.
    QCOMPARE(Alter, 30);
    QVERIFY(!Fehler_Alter);
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), QStringLiteral("24,7"));
    QVERIFY(m_fenster.window()->isVisible());

    // The program carries on: the next press works as usual.
    m_fenster.child<QLineEdit>("Ted_Groesse")->setText(QStringLiteral("200"));
    m_fenster.child<QLineEdit>("Ted_Alter")->setText(QStringLiteral("30"));
    berechnen();
    // The weight was not typed again, so 80 / 2.00² = 20,0 shows that it survived the failed
    // press.
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), QStringLiteral("20,0"));
}

void TestHauptfenster::gewichtsfeldMitKommaUnterPunktTrenner()
{
    // Set before the window opens. The first character is the decimal one: the result is expected
    // with a point, while the weight box keeps its comma whatever the setting.
    platform::Separators::setCurrent({u'.', u','});
    m_fenster.show();

    m_fenster.enter({"80,5", "180", "30", "m"});
    berechnen();

    // The comma in the box must be understood as the decimal sign although the current setting
    // says point. 80.5 / 3.24 = 24.85 is then shown as 24.8.
    QCOMPARE(Gewicht, 80.5);
    QCOMPARE(m_log, Protokoll{});
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), QStringLiteral("24.8"));
}

void TestHauptfenster::loeschenBehaeltGewicht()
{
    m_fenster.show();
    m_fenster.enter({"80", "180", "30", "m"});
    berechnen();

    m_fenster.click("Btn_Loeschen");

    QCOMPARE(m_fenster.child<platform::MaskedWeightEdit>("MaE_Gewicht")->weightText(),
             QStringLiteral("   , "));
    QVERIFY(m_fenster.child<QLineEdit>("Ted_Groesse")->text().isEmpty());
    QVERIFY(m_fenster.child<QLabel>("Lbl_BMI")->text().isEmpty());
    QVERIFY(m_fenster.child<QLabel>("Lbl_Art")->text().isEmpty());
    QVERIFY(!m_fenster.child<QLabel>("Lbl_Art")->autoFillBackground());
    // Clearing blanks the box but keeps the number behind it. The blank box must not be read as 0,
    // or the next calculation would be refused instead of giving 80 / 2.00² = 20,0.
    QCOMPARE(Gewicht, 80.0);

    // New height, age and sex without visiting the weight box again.
    m_fenster.child<QLineEdit>("Ted_Groesse")->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(m_fenster.child<QLineEdit>("Ted_Groesse"), QStringLiteral("200"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(m_fenster.child<QLineEdit>("Ted_Alter"), QStringLiteral("30"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(m_fenster.child<QLineEdit>("Ted_Geschlecht"), QStringLiteral("m"));
    berechnen();

    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), QStringLiteral("20,0"));
}

void TestHauptfenster::knopfdruckOhneFokuswechselUebernimmtGewicht()
{
    m_fenster.show();
    m_fenster.enter({"80", "180", "30", "m"});
    auto *gewicht = m_fenster.child<platform::MaskedWeightEdit>("MaE_Gewicht");
    // Arriving by Tab, the typed 97 takes the place of the old 80.
    gewicht->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(gewicht, QStringLiteral("97"));

    // As a screen reader's press action: the focus stays in the weight box.
    m_fenster.child<QPushButton>("Btn_BMIBerechnen")->click();

    QCOMPARE(m_log, Protokoll{});
    // If the weight were taken over only when the box loses the focus, 80 would still be stored
    // and the result would be 24,7. With 97 it is 97 / 3.24 = 29,9.
    QCOMPARE(Gewicht, 97.0);
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), QStringLiteral("29,9"));
}

void TestHauptfenster::hilfeFensterOeffnetUndSchliesst()
{
    m_fenster.show();
    // Set before the first click, since the help window has to find its answer as soon as it
    // opens.
    m_antwort->onOtherDialog([](QWidget *hilfe) { QVERIFY(pressBack(hilfe)); });

    m_fenster.click("Btn_About");
    m_fenster.click("Btn_About");

    QCOMPARE(m_log, Protokoll({"dialog BMI - HIlfe", "dialog BMI - HIlfe"}));
    // Hiding the help window is not enough: with two openings, no dialog may be left among the
    // main window's children.
    QVERIFY(m_fenster.window()->findChildren<QDialog *>().isEmpty());
    QVERIFY(m_fenster.window()->isVisible());
}

void TestHauptfenster::sofortTippen()
{
    m_fenster.show();

    // Right after the window opens, with no click or Tab first.
    const auto tippen = [](const QString &text) {
        // The focused widget is looked up for each call, so the keys follow the focus instead of
        // being sent to a named box. A wrong start focus or Tab order therefore breaks the result.
        QTest::keyClicks(QApplication::focusWidget(), text);
    };
    const auto taste = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
    };
    tippen(u"80"_s);
    taste(Qt::Key_Tab);
    tippen(u"180"_s);
    taste(Qt::Key_Tab);
    tippen(u"30"_s);
    taste(Qt::Key_Tab);
    tippen(u"m"_s);
    taste(Qt::Key_Tab);
    // The fourth Tab has reached the calculate button, which Space presses.
    taste(Qt::Key_Space);

    QCOMPARE(m_log, Protokoll{});
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), u"24,7"_s);
}

void TestHauptfenster::tastenDrueckenKnoepfe_data()
{
    QTest::addColumn<int>("taste");
    QTest::addColumn<Qt::KeyboardModifiers>("zusatz");
    QTest::addColumn<QString>("knopf");

    // Two keys on four buttons give eight rows. Both tuples must have the same type for the list
    // to be deduced, hence the explicit KeyboardModifiers around the keypad flag, which a real
    // keypad Enter carries.
    for (const auto &[name, taste, zusatz] :
         {std::tuple{"Return", Qt::Key_Return, Qt::KeyboardModifiers()},
          std::tuple{"keypad Enter", Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        for (const char *knopf : {"Btn_BMIBerechnen", "Btn_Loeschen", "Btn_Ende", "Btn_About"})
            QTest::addRow("%s on %s", name, knopf)
                << int(taste) << zusatz << QString::fromLatin1(knopf);
    }
}

void TestHauptfenster::tastenDrueckenKnoepfe()
{
    QFETCH(int, taste);
    QFETCH(Qt::KeyboardModifiers, zusatz);
    QFETCH(QString, knopf);
    m_fenster.show();
    m_fenster.enter({"80", "180", "30", "m"});
    // Without a result on show, an empty label after clearing would prove nothing.
    if (knopf == u"Btn_Loeschen")
        berechnen();
    // The help window's back button takes the same key; should it not, the button is clicked.
    bool zurueckMitTaste = false;
    m_antwort->onOtherDialog([&](QWidget *hilfe) {
        QWidget *zurueck = hilfe->findChild<QWidget *>(u"Btn_Zurueck"_s);
        // The key is sent only if the back button already has the focus when the help window
        // opens, so zurueckMitTaste becomes true only when both the start focus and the key work.
        // Otherwise pressBack() closes the window, so that the test can go on to report the
        // failure.
        if (QApplication::focusWidget() == zurueck)
            QTest::keyClick(zurueck, Qt::Key(taste), zusatz);
        zurueckMitTaste = !hilfe->isVisible();
        if (!zurueckMitTaste)
            pressBack(hilfe);
    });

    // Tab on to the button, as the user does.
    while (QApplication::focusWidget()->objectName() != knopf)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The loop above ends only when the button gets the focus, so a new row must name a widget in
    // the Tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(taste), zusatz);

    // After Btn_Ende the window is closed but must still exist, because its label is read here.
    const QString bmi = m_fenster.child<QLabel>("Lbl_BMI")->text();
    if (knopf == u"Btn_BMIBerechnen") {
        QCOMPARE(bmi, u"24,7"_s);
    } else if (knopf == u"Btn_Loeschen") {
        QVERIFY(bmi.isEmpty());
        QVERIFY(m_fenster.child<QLineEdit>("Ted_Groesse")->text().isEmpty());
    } else if (knopf == u"Btn_Ende") {
        QVERIFY(!m_fenster.window()->isVisible());
    } else {
        QCOMPARE(m_log, Protokoll{u"dialog BMI - HIlfe"_s});
        QVERIFY(zurueckMitTaste);
    }
    if (knopf != u"Btn_About")
        QCOMPARE(m_log, Protokoll{});
}

void TestHauptfenster::enterImEingabefeldTutNichts_data()
{
    QTest::addColumn<QString>("feld");
    QTest::addColumn<int>("taste");

    for (const char *feld : {"MaE_Gewicht", "Ted_Groesse", "Ted_Alter", "Ted_Geschlecht"}) {
        QTest::addRow("Return in %s", feld) << QString::fromLatin1(feld) << int(Qt::Key_Return);
        QTest::addRow("Enter in %s", feld) << QString::fromLatin1(feld) << int(Qt::Key_Enter);
    }
}

void TestHauptfenster::enterImEingabefeldTutNichts()
{
    QFETCH(QString, feld);
    QFETCH(int, taste);
    m_fenster.show();
    m_fenster.enter({"80", "180", "30", "m"});
    while (QApplication::focusWidget()->objectName() != feld)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(box);
    // displayText() is what the user sees. It is taken after the focus has arrived, so that the
    // comparison shows the effect of the key alone.
    const QString vorher = box->displayText();

    QTest::keyClick(box, Qt::Key(taste));
    // A dialog would open from a pending event: every one of them has its turn.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QCOMPARE(m_log, Protokoll{});
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(box->displayText(), vorher);
    // The values entered are valid, so a key passed on to the calculate button would leave 24,7
    // here without any trace in the log.
    QVERIFY(m_fenster.child<QLabel>("Lbl_BMI")->text().isEmpty());
    QVERIFY(m_fenster.window()->isVisible());
}

void TestHauptfenster::endeSchliesstFenster()
{
    m_fenster.show();

    m_fenster.click("Btn_Ende");

    QVERIFY(!m_fenster.window()->isVisible());
    QVERIFY(m_fenster.window()->testAttribute(Qt::WA_QuitOnClose));
    // A normal window, listed by taskbars, with a close box only.
    QCOMPARE(m_fenster.window()->windowType(), Qt::Window);
    QVERIFY(!(m_fenster.window()->windowFlags() &
              (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Closing through the button must also raise the program-wide shutdown flag, not just hide the
    // window.
    QVERIFY(platform::ShutdownFlag::isSet());
}

void TestHauptfenster::schliessenWaehrendTon()
{
    m_fenster.show();
    m_fenster.enter({"80", "99", "30", "m"});
    // The timer is queued before the click, because berechnen() does not return until the tone is
    // over. It fires as soon as events are processed during that wait, which playing() confirms.
    // The height of 99 is there to cause the tone.
    QTimer::singleShot(0, m_fenster.window(), [this] {
        QVERIFY(m_ton->playing());
        m_fenster.window()->close();
    });

    berechnen();

    // The wait ended early and no message box outlived the window.
    QCOMPARE(m_log, Protokoll{"tone 1000"});
    QVERIFY(!m_ton->playing());
    QVERIFY(!m_fenster.window()->isVisible());
}

void TestHauptfenster::zugaenglichkeit()
{
    m_fenster.show();

    for (const auto &[name, feld] :
         {std::pair{"Lbl_Gewicht", "MaE_Gewicht"}, std::pair{"Lbl_Groesse", "Ted_Groesse"},
          std::pair{"Lbl_Alter", "Ted_Alter"}, std::pair{"Lbl_Geschlecht", "Ted_Geschlecht"}}) {
        auto *label = m_fenster.child<QLabel>(name);
        // The buddy link gives the box its accessible name: the screen reader is told the caption
        // of the label next to it, in whatever language is selected.
        QCOMPARE(label->buddy(), m_fenster.child(feld));
        QVERIFY(!label->text().isEmpty());
        QCOMPARE(zugaenglich(m_fenster.child(feld), QAccessible::Name), label->text());
    }
    auto *knopf = m_fenster.child<QPushButton>("Btn_BMIBerechnen");
    auto *bmi = m_fenster.child<QLabel>("Lbl_BMI");
    auto *art = m_fenster.child<QLabel>("Lbl_Art");
    QCOMPARE(zugaenglich(knopf, QAccessible::Name), QStringLiteral("BMI berechnen"));
    // Before a calculation there is nothing to announce, not even the caption without a number.
    QVERIFY(zugaenglich(bmi, QAccessible::Name).isEmpty());
    QVERIFY(zugaenglich(knopf, QAccessible::Description).isEmpty());

    m_fenster.enter({"80,0", "180", "30", "m"});
    berechnen();

    // The name joins the caption of Lbl_Ergebnis with the number, since 24,7 alone would not tell
    // the listener what it is.
    QCOMPARE(zugaenglich(bmi, QAccessible::Name), QStringLiteral("Raza ZAZ beträgt 24,7"));
    QCOMPARE(zugaenglich(art, QAccessible::Name), QStringLiteral("Normalgewicht"));
    // The result is read out from the button that was pressed.
    QCOMPARE(zugaenglich(knopf, QAccessible::Description),
             QStringLiteral("Raza ZAZ beträgt 24,7, Normalgewicht"));

    m_fenster.click("Btn_Loeschen");
    // Clearing has to reset the accessible texts along with the visible ones, or the old result
    // would still be read out.
    QVERIFY(zugaenglich(bmi, QAccessible::Name).isEmpty());
    QVERIFY(zugaenglich(art, QAccessible::Name).isEmpty());
    QVERIFY(zugaenglich(knopf, QAccessible::Description).isEmpty());
}

BMI_TEST_MAIN(TestHauptfenster)
#include "tst_hauptfenster.moc"
