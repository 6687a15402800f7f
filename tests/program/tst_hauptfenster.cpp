/*
 * Drives the real main window of the BMI program with typed keys, clicks and focus changes and
 * compares what it then shows, says and logs. A typical test shows the window through m_fenster,
 * enters weight, height, age and sex, presses a button and reads the named child widgets. Tones,
 * message boxes, error texts and dialogs end up as lines in the shared m_log, so one comparison
 * checks both what happened and in which order. Callbacks for a tone or dialog have to be
 * registered before the press that causes it, because they run in the middle of that press.
 */
#include "accessibleevents.h"
#include "platform/colorlabel.h"
#include "platform/maskedweightedit.h"
#include "platform/screen.h"
#include "platform/separators.h"
#include "platform/shutdownflag.h"
#include "platform/windowicon.h"
#include "testhelpers.h"
#include "u_bmi.h"
#include "u_start.h"

#include <QAccessible>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// Shared by the three refusal rows that involve the age, alone or combined, so that they expect
// the same wording.
const QString Altersmeldung = QStringLiteral("Das Alter muß größer als 6 sein!");

// What a screen reader is told about WIDGET.
QString zugaenglich(QWidget *widget, QAccessible::Text was)
{
    QAccessibleInterface *schnittstelle = QAccessible::queryAccessibleInterface(widget);
    // The fallback is deliberately not empty: zugaenglichkeit() checks that some names are empty,
    // and a widget without an interface would otherwise pass that check.
    return schnittstelle ? schnittstelle->text(was) : QStringLiteral("<not accessible>");
}

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row. Renaming one of such a pair means renaming
// the other.
class TestHauptfenster : public ProgramFixture {
    Q_OBJECT

protected:
    // The captions' rows choose their language themselves, an unknown one among them.
    Textwahl texte() const override
    {
        // The name is compared as text, so renaming the slot beschriftungen() without this string
        // would start its rows with the German texts already chosen.
        return qstrcmp(QTest::currentTestFunction(), "beschriftungen") == 0 ? Textwahl::OhneTexte
                                                                            : Textwahl::Deutsch;
    }
    void prepare() override;
    void tidyUp() override;

private slots:
    void anordnung_data();
    void anordnung();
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
    void loeschenVergisstGewicht();
    void knopfdruckOhneFokuswechselUebernimmtGewicht();
    void hilfeFensterOeffnetUndSchliesst();
    void sofortTippen();
    void tastenDrueckenKnoepfe_data();
    void tastenDrueckenKnoepfe();
    void enterImEingabefeldTutNichts_data();
    void enterImEingabefeldTutNichts();
    void endeSchliesstFenster();
    void schliessenWaehrendTon();
    void eingabenWartenAufTon_data();
    void eingabenWartenAufTon();
    void zugaenglichkeit();
    void fensterIstRahmen();
    void fenstersymbol();
    void kontrastmass_data();
    void kontrastmass();
    void dunklesFarbschema_data();
    void dunklesFarbschema();
    void dunklesFarbschemaDialoge();

private:
    // Presses through the driver. knopfdruckOhneFokuswechselUebernimmtGewicht() calls the button's
    // own click() instead, because there the focus must not move.
    void berechnen() { m_fenster.click("Btn_BMIBerechnen"); }

    // Declared before the tone and the answerer, which write into it, so it is destroyed after
    // them.
    Protokoll m_log;
    std::unique_ptr<RecordingTone> m_ton;
    std::unique_ptr<DialogAnswerer> m_antwort;
    MainWindowDriver m_fenster;
};

void TestHauptfenster::prepare()
{
    // The log is emptied before the two recorders are attached to it, so that a test starts from
    // an empty Protokoll.
    m_log.clear();
    m_ton = std::make_unique<RecordingTone>(m_log);
    m_antwort = std::make_unique<DialogAnswerer>(m_log);
}

void TestHauptfenster::tidyUp()
{
    // The window goes first, while the answerer and the tone it may still use exist; those two
    // then go in the reverse of the order in which prepare() made them.
    m_fenster.reset();
    m_antwort.reset();
    m_ton.reset();
}

void TestHauptfenster::anordnung_data()
{
    // Supplies the column "sprache" that anordnung() fetches.
    languageRows();
}

// Every caption fits its control, no two controls overlap and all lie inside the window: on
// opening, with the widest result and with each category's name. ctest runs this again at 200 %
// and with large desktop fonts.
void TestHauptfenster::anordnung()
{
    // Without fonts the widths of the captions mean nothing, so the row is skipped rather than
    // failed.
    if (!textMeasured())
        QSKIP("no fonts to measure the captions with on this platform");
    QFETCH(QString, sprache);
    // The language is chosen before the window is shown, so that the captions measured are those
    // of this row.
    Texte_Waehlen(sprache);
    m_fenster.show();

    QString fehler = layoutReport(m_fenster.window(), u"on opening"_s);
    QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
    // The widest result: 999,9 kg at 100 cm gives 999,9 / 1,00² = 999,9. A height of 100 is
    // accepted, whereas ablehnungen() shows 99 refused.
    m_fenster.enter({u"999,9"_s, u"100"_s, u"30"_s, u"m"_s});
    berechnen();
    // An empty log proves that the entry was neither refused nor failed to convert, so the layout
    // measured next does contain the result.
    QCOMPARE(m_log, Protokoll{});
    fehler = layoutReport(m_fenster.window(), u"with the result 999,9"_s);
    QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
    for (Kategorie kategorie = 1; kategorie <= 9; ++kategorie) {
        // Calls the rating directly with each number from 1 to 9, which reaches every name in the
        // loop without having to find weights and ages that lead to it.
        m_fenster.window()->Wertung(kategorie);
        fehler =
            layoutReport(m_fenster.window(), QStringLiteral("with category %1").arg(kategorie));
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
    }
}

void TestHauptfenster::anfangszustand()
{
    m_fenster.show();

    // The text keeps the blanks of unfilled places: a 0, two blanks, the comma and another 0.
    // After clearing, the box reads differently, see loeschenVergisstGewicht().
    QCOMPARE(m_fenster.child<platform::MaskedWeightEdit>("MaE_Gewicht")->weightText(),
             QStringLiteral("0  ,0"));
    // sofortTippen() relies on this: it types without first clicking into the weight box.
    QCOMPARE(QApplication::focusWidget(), m_fenster.child("MaE_Gewicht"));
    QVERIFY(m_fenster.child<QLineEdit>("Ted_Groesse")->text().isEmpty());
    QVERIFY(m_fenster.child<QLineEdit>("Ted_Alter")->text().isEmpty());
    QVERIFY(m_fenster.child<QLineEdit>("Ted_Geschlecht")->text().isEmpty());
    auto *bmi = m_fenster.child<platform::ColorLabel>("Lbl_BMI");
    QCOMPARE(bmi->color(), platform::Weiss);
    // A QLabel paints its palette's window colour only with autoFillBackground on. The BMI display
    // is therefore a white field from the start, while the category display stays unpainted until
    // there is a result.
    QVERIFY(bmi->autoFillBackground());
    QVERIFY(bmi->text().isEmpty());
    auto *art = m_fenster.child<platform::ColorLabel>("Lbl_Art");
    QVERIFY(!art->autoFillBackground());
    QVERIFY(art->text().isEmpty());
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
    // Differs from the first row only in case and expects empty captions, so the language codes
    // are case-sensitive and an unknown one does not fall back to German or English.
    QTest::newRow("unknown language") << u"deu"_s << QStringList{u""_s, u""_s, u""_s, u""_s};
}

void TestHauptfenster::beschriftungen()
{
    QFETCH(QString, sprache);
    QFETCH(QStringList, texte);
    Texte_Waehlen(sprache);
    m_fenster.show();

    QCOMPARE(m_fenster.child<QLabel>("Pan_Titel")->text(), texte[0]);
    QCOMPARE(m_fenster.child<QLabel>("Lbl_Ergebnis")->text(), texte[1]);
    QCOMPARE(m_fenster.child<QPushButton>("Btn_BMIBerechnen")->text(), texte[2]);
    QCOMPARE(m_fenster.child<QPushButton>("Btn_About")->text(), texte[3]);
    // Compared with the global Texte instead of literals: this checks that the control shows the
    // right entry, whatever the language. In the unknown row both sides come from the same
    // unfilled texts.
    QCOMPARE(m_fenster.child<QLabel>("Lbl_Gewicht")->text(), Texte.Txt_Gewicht);
    QCOMPARE(m_fenster.child<QPushButton>("Btn_Loeschen")->text(), Texte.Txt_Loeschen);
    // The window title is the same in all three rows; only the title inside the window is
    // translated.
    QCOMPARE(m_fenster.window()->windowTitle(), QStringLiteral("Raza ZAZ"));
}

void TestHauptfenster::tabulatorReihenfolge()
{
    m_fenster.show();
    m_fenster.child("MaE_Gewicht")->setFocus(Qt::TabFocusReason);

    // Starts with the widget that really has the focus, not with the one asked for, so a refused
    // setFocus() shows up in the comparison.
    QStringList reihenfolge{QApplication::focusWidget()->objectName()};
    // Eight Tabs for eight controls: the ninth name has to be the first again, which proves that
    // the chain closes and that no further widget takes the focus.
    for (int i = 0; i < 8; ++i) {
        // The focus widget is asked for anew in each round, since the previous Tab has moved it.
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

    // 80 / 1,80² = 24,69, shown as 24,7. This is still normal weight for a man, while the woman's
    // row further down is overweight at 24,0.
    QTest::newRow("man, normal weight")
        << Eingaben{u"80,0"_s, u"180"_s, u"30"_s, u"m"_s} << u"24,7"_s << platform::Farbe(0xB4E0C6)
        << u"Normalgewicht"_s;
    // 97 / 2,00² = 24,25 exactly. Rounding half to even would give 24,2; the row demands 24,3. It
    // also covers a capital M and a weight typed without a comma.
    QTest::newRow("exactly halfway rounds up")
        << Eingaben{u"97"_s, u"200"_s, u"30"_s, u"M"_s} << u"24,3"_s << platform::Farbe(0xB4E0C6)
        << u"Normalgewicht"_s;
    // 96 / 2,00² = 24,0, and the bound itself already belongs to the higher category. A change
    // from >= to > or the reverse in the rating would show here.
    QTest::newRow("woman on the bound 24")
        << Eingaben{u"96"_s, u"200"_s, u"40"_s, u"W"_s} << u"24,0"_s << platform::Farbe(0x00FFFF)
        << u"Übergewicht"_s;
    // 45 / 1,50² = 20,0. For a child of 8 this is overweight, though it would be far below the
    // adult values above. The letter f is accepted for female as well as w.
    QTest::newRow("girl aged 8") << Eingaben{u"45"_s, u"150"_s, u"8"_s, u"f"_s} << u"20,0"_s
                                 << platform::Farbe(0x00FFFF) << u"Übergewicht"_s;
    // At a height of 100 cm the BMI equals the weight, so the value 29,5 can be set directly. Age
    // 18 is the case that still has to use the children's table.
    QTest::newRow("boy aged 18, children's table")
        << Eingaben{u"29,5"_s, u"100"_s, u"18"_s, u"m"_s} << u"29,5"_s << platform::Farbe(0x0000FF)
        << u"starkes Übergewicht"_s;
    // The box has three places before the comma, so the keys 1234 become 123,4. Then 123,4 / 3,00²
    // = 13,71, shown as 13,7.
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

    // Checked first, so that an unexpected refusal is reported with its message and not merely as
    // a missing result.
    QCOMPARE(m_log, Protokoll{});
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), bmi);
    auto *art = m_fenster.child<platform::ColorLabel>("Lbl_Art");
    QCOMPARE(art->color(), farbe);
    // The stored colour alone is not visible. It needs the fill switched on and the palette's
    // window colour set, so all three are checked.
    QVERIFY(art->autoFillBackground());
    QCOMPARE(art->palette().color(QPalette::Window), platform::toQColor(farbe));
    QCOMPARE(art->text(), kategorie);
}

void TestHauptfenster::ablehnungen_data()
{
    QTest::addColumn<Eingaben>("werte");
    QTest::addColumn<Protokoll>("erwartet");

    // The log puts a word before each entry, "message" for a message box and "tone" for a sound;
    // the rest is the text or the pitch and length.
    const QString groesse = u"message Die Größe muß mehr als 100cm sein!"_s;
    const QString geschlecht = u"message Die Geschlecht muß w oder m sein!"_s;
    const QString gewicht = u"message Das Gewicht muß größer als 0 sein!"_s;
    const QString ton = u"tone 1000 Hz 250 ms"_s;

    // The largest height tested that is refused; 100 passes in anordnung().
    QTest::newRow("height 99") << Eingaben{u"80"_s, u"99"_s, u"30"_s, u"m"_s}
                               << Protokoll{ton, groesse};
    // The bound itself is refused: the age has to be above 6, as the message says.
    QTest::newRow("age 6") << Eingaben{u"80"_s, u"180"_s, u"6"_s, u"m"_s}
                           << Protokoll{ton, u"message "_s + Altersmeldung};
    QTest::newRow("age 0") << Eingaben{u"80"_s, u"180"_s, u"0"_s, u"m"_s}
                           << Protokoll{ton, u"message "_s + Altersmeldung};
    QTest::newRow("sex x") << Eingaben{u"80"_s, u"180"_s, u"30"_s, u"x"_s}
                           << Protokoll{ton, geschlecht};
    QTest::newRow("weight 0") << Eingaben{u"0"_s, u"180"_s, u"30"_s, u"m"_s}
                              << Protokoll{ton, gewicht};
    // A refused value does not stop the checks after it. Each one sounds its own tone and then
    // shows its message, in the order height, age, sex, so three wrong values give six log lines.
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
    // The flag is set by a refused value but not by a text that cannot be converted, as
    // umwandlungsfehlerLaesstWerteStehen() shows.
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
    // An age of 5 would be refused with a tone and would change Alter, so either trace would
    // reveal that the handler had gone on past the height.
    m_fenster.child<QLineEdit>("Ted_Alter")->setText(QStringLiteral("5"));
    berechnen();

    // One error line and no tone: the failed conversion takes a different path from a refused
    // value. The empty quotes are the empty height.
    QCOMPARE(m_log,
             Protokoll{u"error \"\" is an invalid float.\n\nDrücke OK, um weiterzumachen; das "
                       u"Programm behält alles, wie es war.\nDrücke Abbrechen, um das Programm "
                       u"sofort zu beenden."_s});
    // Still the age from the first calculation, not the 5 now in the box.
    QCOMPARE(Alter, 30);
    QVERIFY(!Eingabefehler());
    // The earlier result stays on display, whereas ablehnungen() expects empty displays after a
    // refusal.
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), QStringLiteral("24,7"));
    QVERIFY(m_fenster.window()->isVisible());

    // The program carries on: the next press works as usual.
    m_fenster.child<QLineEdit>("Ted_Groesse")->setText(QStringLiteral("200"));
    m_fenster.child<QLineEdit>("Ted_Alter")->setText(QStringLiteral("30"));
    berechnen();
    // 80 / 2,00² = 20,0, which differs from the earlier 24,7, so a display that was not refreshed
    // would be noticed.
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), QStringLiteral("20,0"));
}

void TestHauptfenster::gewichtsfeldMitKommaUnterPunktTrenner()
{
    // Set before the window is shown, so that the weight box is built and filled under the point
    // as decimal separator.
    platform::Separators::setCurrent({u'.', u','});
    m_fenster.show();

    m_fenster.enter({"80,5", "180", "30", "m"});
    berechnen();

    // The box keeps its comma and is still read as 80.5, although numbers elsewhere now use the
    // point.
    QCOMPARE(Gewicht, 80.5);
    QCOMPARE(m_log, Protokoll{});
    // 80,5 / 1,80² = 24,85 before rounding, more exactly 24,846, hence 24.8, written with the
    // current separator.
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), QStringLiteral("24.8"));
}

void TestHauptfenster::loeschenVergisstGewicht()
{
    m_fenster.show();
    m_fenster.enter({"80", "180", "30", "m"});
    berechnen();

    m_fenster.click("Btn_Loeschen");

    // Cleared means blanks on both sides of the comma, not the 0 with which the window opens.
    QCOMPARE(m_fenster.child<platform::MaskedWeightEdit>("MaE_Gewicht")->weightText(),
             QStringLiteral("   , "));
    QVERIFY(m_fenster.child<QLineEdit>("Ted_Groesse")->text().isEmpty());
    QVERIFY(m_fenster.child<QLabel>("Lbl_BMI")->text().isEmpty());
    QVERIFY(m_fenster.child<QLabel>("Lbl_Art")->text().isEmpty());
    // Without this the emptied category display would keep a coloured field with no text in it.
    QVERIFY(!m_fenster.child<QLabel>("Lbl_Art")->autoFillBackground());

    // New height, age and sex by mouse, never passing the weight box again.
    for (const auto &[name, text] : {std::pair{"Ted_Groesse", "180"}, std::pair{"Ted_Alter", "30"},
                                     std::pair{"Ted_Geschlecht", "m"}}) {
        // The click moves the focus straight to the box, and the typing goes to whatever has the
        // focus. That keeps the weight box from ever being entered or left, which could read its
        // content again.
        QTest::mouseClick(m_fenster.child(name), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), m_fenster.child(name));
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
    }
    // Drops what was logged so far, so that the comparison below covers only the second
    // calculation.
    m_log.clear();
    // Had the 80 of the first calculation been kept, height 180 would give 24,7 again instead of
    // the refusal expected below.
    berechnen();

    // No result from a weight that is no longer on screen.
    QCOMPARE(m_log, Protokoll({u"tone 1000 Hz 250 ms"_s,
                               u"message Das Gewicht muß größer als 0 sein!"_s}));
    QVERIFY(m_fenster.child<QLabel>("Lbl_BMI")->text().isEmpty());
}

void TestHauptfenster::knopfdruckOhneFokuswechselUebernimmtGewicht()
{
    m_fenster.show();
    m_fenster.enter({"80", "180", "30", "m"});
    auto *gewicht = m_fenster.child<platform::MaskedWeightEdit>("MaE_Gewicht");
    gewicht->setFocus(Qt::TabFocusReason);
    // The typed digits replace the 80 that was there, as the 97.0 below shows.
    QTest::keyClicks(gewicht, QStringLiteral("97"));

    // As a screen reader's press action: the focus stays in the weight box.
    m_fenster.child<QPushButton>("Btn_BMIBerechnen")->click();

    QCOMPARE(m_log, Protokoll{});
    // click() does not move the focus, so no focus-out event can hand over the new weight; the
    // button's handler has to fetch it itself.
    QCOMPARE(Gewicht, 97.0);
    // 97 / 1,80² = 29,94, shown as 29,9. The old weight would have given 24,7.
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), QStringLiteral("29,9"));
}

void TestHauptfenster::hilfeFensterOeffnetUndSchliesst()
{
    m_fenster.show();
    // Registered before the clicks, since the dialog is answered while the click is still being
    // handled. A QVERIFY inside a lambda returns only from the lambda; the failure is recorded,
    // but the test goes on.
    m_antwort->onOtherDialog([](QWidget *hilfe) { QVERIFY(pressBack(hilfe)); });

    m_fenster.click("Btn_About");
    // The second click shows that the dialog can be opened again after having been closed.
    m_fenster.click("Btn_About");

    QCOMPARE(m_log, Protokoll({"dialog BMI - HIlfe", "dialog BMI - HIlfe"}));
    // The closed dialogs are gone, not merely hidden; otherwise one more would pile up under the
    // window with each opening.
    QVERIFY(m_fenster.window()->findChildren<QDialog *>().isEmpty());
    QVERIFY(m_fenster.window()->isVisible());
}

void TestHauptfenster::sofortTippen()
{
    m_fenster.show();

    // Right after the window opens, with no click or Tab first.
    const auto tippen = [](const QString &text) {
        // Asks for the focus widget at each call, because the Tabs in between move it.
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
    // The fourth Tab has reached the calculate button, by the order that tabulatorReihenfolge()
    // checks, and Space presses it.
    taste(Qt::Key_Space);

    QCOMPARE(m_log, Protokoll{});
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), u"24,7"_s);
}

void TestHauptfenster::tastenDrueckenKnoepfe_data()
{
    QTest::addColumn<int>("taste");
    QTest::addColumn<Qt::KeyboardModifiers>("zusatz");
    QTest::addColumn<QString>("knopf");
    QTest::addColumn<QString>("bmi");
    QTest::addColumn<QString>("groesse");
    QTest::addColumn<bool>("offen");
    QTest::addColumn<Protokoll>("erwartet");

    // Bundles a key with the modifier it arrives with and a name for the row title.
    struct Taste {
        Qt::Key taste;
        Qt::KeyboardModifiers zusatz;
        const char *name;
    };
    const Taste Return{Qt::Key_Return, {}, "Return"};
    // The Enter key of the number pad reports its own key code together with the keypad modifier,
    // so it is tested apart from Return.
    const Taste Enter{Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"};
    const auto zeile = [](const Taste &t, const char *knopf, const char *bmi, const char *groesse,
                          bool offen, const Protokoll &erwartet) {
        // Key and button together make each row title unique. The key is stored as int because
        // QFETCH needs exactly the type given to the column.
        QTest::addRow("%s on %s", t.name, knopf)
            << int(t.taste) << t.zusatz << QString::fromLatin1(knopf) << QString::fromUtf8(bmi)
            << QString::fromUtf8(groesse) << offen << erwartet;
    };
    const Protokoll hilfe{u"dialog BMI - HIlfe"_s};

    // Only the calculate button leads to a result, 80 / 1,80² = 24,7; the height stays as typed.
    zeile(Return, "Btn_BMIBerechnen", "24,7", "180", true, {});
    // The emptied height is the sign that the clear button was pressed.
    zeile(Return, "Btn_Loeschen", "", "", true, {});
    // The one button that closes the window, hence false; the height is left alone.
    zeile(Return, "Btn_Ende", "", "180", false, {});
    zeile(Return, "Btn_About", "", "180", true, hilfe);
    zeile(Enter, "Btn_BMIBerechnen", "24,7", "180", true, {});
    zeile(Enter, "Btn_Loeschen", "", "", true, {});
    zeile(Enter, "Btn_Ende", "", "180", false, {});
    zeile(Enter, "Btn_About", "", "180", true, hilfe);
}

void TestHauptfenster::tastenDrueckenKnoepfe()
{
    QFETCH(int, taste);
    QFETCH(Qt::KeyboardModifiers, zusatz);
    QFETCH(QString, knopf);
    QFETCH(QString, bmi);
    QFETCH(QString, groesse);
    QFETCH(bool, offen);
    QFETCH(Protokoll, erwartet);
    m_fenster.show();
    m_fenster.enter({"80", "180", "30", "m"});
    // The help window's back button, which has the focus, takes the same key.
    m_antwort->onOtherDialog([&](QWidget *hilfe) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(taste), zusatz);
        // If the key did not close the dialog, the extra log line makes the comparison at the end
        // fail, and pressBack() closes the dialog so that the test does not hang in it.
        if (hilfe->isVisible()) {
            m_log << u"the key left the help window open"_s;
            pressBack(hilfe);
        }
    });

    // Tab on to the button, as the user does.
    while (QApplication::focusWidget()->objectName() != knopf)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(taste), zusatz);

    QCOMPARE(m_log, erwartet);
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), bmi);
    QCOMPARE(m_fenster.child<QLineEdit>("Ted_Groesse")->text(), groesse);
    QCOMPARE(m_fenster.window()->isVisible(), offen);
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
    // Tabs on until the wanted box has the focus; the names in the table have to be in the Tab
    // chain or this never ends.
    while (QApplication::focusWidget()->objectName() != feld)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The weight box must also be a line edit for this cast to succeed; the check after it turns a
    // wrong widget into a failure instead of a null access.
    auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(box);
    // Takes the text as displayed, so that for the weight box the blanks and comma of its mask are
    // compared too.
    const QString vorher = box->displayText();

    QTest::keyClick(box, Qt::Key(taste));
    // A dialog would open from a pending event: every one of them has its turn.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QCOMPARE(m_log, Protokoll{});
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(box->displayText(), vorher);
    QVERIFY(m_fenster.child<QLabel>("Lbl_BMI")->text().isEmpty());
    QVERIFY(m_fenster.window()->isVisible());
}

void TestHauptfenster::endeSchliesstFenster()
{
    m_fenster.show();

    m_fenster.click("Btn_Ende");

    QVERIFY(!m_fenster.window()->isVisible());
    // With this attribute, closing the last such window ends the application's event loop.
    QVERIFY(m_fenster.window()->testAttribute(Qt::WA_QuitOnClose));
    // A normal window, listed by taskbars, with a close box only.
    QCOMPARE(m_fenster.window()->windowType(), Qt::Window);
    QVERIFY(!(m_fenster.window()->windowFlags() &
              (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Closing the window also has to raise the flag by which the rest of the program learns that
    // it is ending.
    QVERIFY(platform::ShutdownFlag::isSet());
}

void TestHauptfenster::schliessenWaehrendTon()
{
    m_fenster.show();
    m_fenster.enter({"80", "99", "30", "m"});
    // The height 99 below is refused and so sounds a tone; the callback closes the window in the
    // middle of it, while the handler of the button is still running.
    m_ton->whileNextSounds([this] {
        QVERIFY(m_ton->playing());
        m_fenster.window()->close();
    });

    berechnen();

    // The wait ended early and no message box outlived the window.
    QCOMPARE(m_log, Protokoll{"tone 1000 Hz 250 ms"});
    QVERIFY(!m_ton->playing());
    QVERIFY(!m_fenster.window()->isVisible());
}

namespace {
// What the user does while the tone of a refused entry sounds.
enum class ImTon { ZweitesReturn, Ueber, Loeschen };
} // namespace
// Makes the enum usable as the type of a test column. The macro has to stand outside any
// namespace, which is why the anonymous one is closed before it.
Q_DECLARE_METATYPE(ImTon)

void TestHauptfenster::eingabenWartenAufTon_data()
{
    QTest::addColumn<ImTon>("eingabe");
    QTest::addColumn<Protokoll>("erwartet");

    const QString ton = u"tone 1000 Hz 250 ms"_s;
    const QString groesse = u"message Die Größe muß mehr als 100cm sein!"_s;
    // The second Return starts a whole new round after the first message. If it were handled
    // inside the tone, the log would have two tones in a row.
    QTest::newRow("return twice") << ImTon::ZweitesReturn << Protokoll{ton, groesse, ton, groesse};
    QTest::newRow("about") << ImTon::Ueber << Protokoll{ton, groesse, u"dialog BMI - HIlfe"_s};
    // Clearing leaves no log line, so the test also has to watch the height box.
    QTest::newRow("clear") << ImTon::Loeschen << Protokoll{ton, groesse};
}

// Keys and clicks given while the tone sounds are handled in order after the press that sounded
// it, as they come from the window system: to the window, not straight to a control.
void TestHauptfenster::eingabenWartenAufTon()
{
    QFETCH(ImTon, eingabe);
    QFETCH(Protokoll, erwartet);
    m_fenster.show();
    m_fenster.enter({"80", "99", "30", "m"});
    // A widget has a window handle only once its native window exists, so this must come after
    // show().
    QWindow *fenster = m_fenster.window()->windowHandle();
    // Clicks at the centre of the button, converted to window coordinates, since the event is sent
    // to the window.
    auto klick = [this, fenster](const char *name) {
        QWidget *knopf = m_fenster.child(name);
        QTest::mouseClick(fenster, Qt::LeftButton, {},
                          knopf->mapTo(m_fenster.window(), knopf->rect().center()));
    };
    m_antwort->onOtherDialog([this](QWidget *hilfe) {
        QVERIFY2(!m_ton->playing(), "the tone sounds on under the help window");
        QVERIFY(pressBack(hilfe));
    });
    // The callback serves only the next tone. The second tone of the "return twice" row therefore
    // does not send yet another Return.
    m_ton->whileNextSounds([&] {
        QVERIFY(m_ton->playing());
        switch (eingabe) {
        case ImTon::ZweitesReturn:
            QTest::keyClick(fenster, Qt::Key_Return);
            break;
        case ImTon::Ueber:
            klick("Btn_About");
            break;
        case ImTon::Loeschen:
            klick("Btn_Loeschen");
            break;
        }
    });

    // Return is sent to the window, which passes it to the focused control, so the button needs
    // the focus first.
    m_fenster.child("Btn_BMIBerechnen")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fenster, Qt::Key_Return);

    // Waits instead of comparing at once, since the input given during the tone may be handled
    // only after the key press has returned.
    QTRY_COMPARE(m_log, erwartet);
    // The log is already complete here before the click on the clear button has had its effect, so
    // that effect is waited for separately.
    if (eingabe == ImTon::Loeschen)
        QTRY_VERIFY(m_fenster.child<QLineEdit>("Ted_Groesse")->text().isEmpty());
    QVERIFY(!m_ton->playing());
    // Compared a second time to catch a tone or message that came after the first match.
    QCOMPARE(m_log, erwartet);
}

void TestHauptfenster::zugaenglichkeit()
{
    m_fenster.show();

    for (const auto &[name, feld] :
         {std::pair{"Lbl_Gewicht", "MaE_Gewicht"}, std::pair{"Lbl_Groesse", "Ted_Groesse"},
          std::pair{"Lbl_Alter", "Ted_Alter"}, std::pair{"Lbl_Geschlecht", "Ted_Geschlecht"}}) {
        auto *label = m_fenster.child<QLabel>(name);
        QCOMPARE(label->buddy(), m_fenster.child(feld));
        // Without this, an empty caption and an empty accessible name would match and the next
        // check would prove nothing.
        QVERIFY(!label->text().isEmpty());
        QCOMPARE(zugaenglich(m_fenster.child(feld), QAccessible::Name), label->text());
    }
    auto *knopf = m_fenster.child<QPushButton>("Btn_BMIBerechnen");
    auto *bmi = m_fenster.child<QLabel>("Lbl_BMI");
    auto *art = m_fenster.child<QLabel>("Lbl_Art");
    QCOMPARE(zugaenglich(knopf, QAccessible::Name), QStringLiteral("BMI berechnen"));
    QVERIFY(zugaenglich(bmi, QAccessible::Name).isEmpty());

    m_fenster.enter({"80,0", "180", "30", "m"});
    // Created after the values are entered, so that what typing causes is not counted. It goes on
    // recording to the end of the test.
    const AccessibleEvents gesagt;
    knopf->setFocus(Qt::TabFocusReason);
    QTest::keyClick(knopf, Qt::Key_Space);

    // The displays read as shown, beside their captions; the result is said once, as a
    // notification that appears, while the focus stays on the button.
    QCOMPARE(zugaenglich(bmi, QAccessible::Name), QStringLiteral("24,7"));
    QCOMPARE(zugaenglich(art, QAccessible::Name), QStringLiteral("Normalgewicht"));
    const auto erschienen = gesagt.of(nullptr, QAccessible::ObjectShow);
    QCOMPARE(erschienen.size(), 1);
    QCOMPARE(erschienen.front().role, QAccessible::Notification);
    // Put together from the caption of the result, the value and the category, so that one
    // announcement says everything.
    QCOMPARE(erschienen.front().name, QStringLiteral("Raza ZAZ beträgt 24,7, Normalgewicht"));
    QCOMPARE(erschienen.front().focus, knopf);

    m_fenster.click("Btn_Loeschen");
    QVERIFY(zugaenglich(bmi, QAccessible::Name).isEmpty());
    QVERIFY(zugaenglich(art, QAccessible::Name).isEmpty());
    // Still the one notification from the calculation: clearing the displays is not announced.
    QCOMPARE(gesagt.of(nullptr, QAccessible::ObjectShow).size(), 1);
}

// A screen reader announces the window with its title when it gets the focus.
void TestHauptfenster::fensterIstRahmen()
{
    m_fenster.show();

    QAccessibleInterface *fenster = QAccessible::queryAccessibleInterface(m_fenster.window());
    QVERIFY(fenster);
    QCOMPARE(fenster->role(), QAccessible::Window);
    QCOMPARE(fenster->text(QAccessible::Name), u"Raza ZAZ"_s);
}

// The icon the start sequence gives the windows, from the pixels the program carries: all four
// sizes, so that a title bar and a task bar each find theirs.
void TestHauptfenster::fenstersymbol()
{
    QCOMPARE(platform::windowIcon().availableSizes(),
             (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
}

void TestHauptfenster::dunklesFarbschema_data()
{
    QTest::addColumn<QString>("gewicht");
    QTest::addColumn<QString>("name");

    // 200 cm, 30 years, male: the BMI is a quarter of the weight.
    QTest::newRow("bmi display") << u"80"_s << u"Lbl_BMI"_s;
    // With height 200 the rows step through the categories: 60 / 4 = 15,0, then 16,5, 17,5, 20,0,
    // 27,5, 32,5, 37,5 and 42,5 for 170.
    QTest::newRow("strong underweight") << u"60"_s << u"Lbl_Art"_s;
    QTest::newRow("moderate underweight") << u"66"_s << u"Lbl_Art"_s;
    QTest::newRow("underweight") << u"70"_s << u"Lbl_Art"_s;
    QTest::newRow("normal weight") << u"80"_s << u"Lbl_Art"_s;
    QTest::newRow("overweight") << u"110"_s << u"Lbl_Art"_s;
    QTest::newRow("obesity I") << u"130"_s << u"Lbl_Art"_s;
    QTest::newRow("obesity II") << u"150"_s << u"Lbl_Art"_s;
    QTest::newRow("obesity III") << u"170"_s << u"Lbl_Art"_s;
    // The last three rows look at text outside the result displays; the weight 80 is there only
    // because the test always calculates first.
    QTest::newRow("title panel") << u"80"_s << u"Pan_Titel"_s;
    QTest::newRow("request panel") << u"80"_s << u"Pan_Anfrage"_s;
    QTest::newRow("caption") << u"80"_s << u"Lbl_Gewicht"_s;
}

// The measure of the contrast tests against the ratios published for these pairs.
void TestHauptfenster::kontrastmass_data()
{
    QTest::addColumn<QRgb>("vorne");
    QTest::addColumn<QRgb>("hinten");
    QTest::addColumn<double>("verhaeltnis");
    // The two ends of the scale: (1 + 0,05) / (0 + 0,05) = 21 for black on white, and 1 for equal
    // colours in the next row.
    QTest::newRow("black on white") << qRgb(0, 0, 0) << qRgb(255, 255, 255) << 21.0;
    QTest::newRow("white on white") << qRgb(255, 255, 255) << qRgb(255, 255, 255) << 1.0;
    // One step of grey apart, this pair and the next lie on either side of the 4.5 that the dark
    // scheme tests demand, so a small error in the measure would show.
    QTest::newRow("#767676 on white") << qRgb(0x76, 0x76, 0x76) << qRgb(255, 255, 255) << 4.54;
    QTest::newRow("#777777 on white") << qRgb(0x77, 0x77, 0x77) << qRgb(255, 255, 255) << 4.48;
    QTest::newRow("white on blue") << qRgb(255, 255, 255) << qRgb(0, 0, 255) << 8.59;
    // Unrounded this is 1,05 / 0,2626 = 3,998; rounding to two decimals makes it 4.0.
    QTest::newRow("red on white") << qRgb(255, 0, 0) << qRgb(255, 255, 255) << 4.0;
}

void TestHauptfenster::kontrastmass()
{
    QFETCH(QRgb, vorne);
    QFETCH(QRgb, hinten);
    QFETCH(double, verhaeltnis);
    // Published to two decimals.
    QCOMPARE(std::round(contrastRatio(vorne, hinten) * 100) / 100, verhaeltnis);
}

// Text the program colours itself and text in the desktop's colours both read on a dark scheme.
void TestHauptfenster::dunklesFarbschema()
{
    QFETCH(QString, gewicht);
    QFETCH(QString, name);
    // The desktop turns dark while the program runs; the end-to-end test starts it so.
    m_fenster.show();
    const QPalette vorher = QApplication::palette();
    // The palette belongs to the whole application. The guard puts it back even when a failed
    // check returns early, so later tests do not run dark.
    const auto zurueck = qScopeGuard([&] { QApplication::setPalette(vorher); });
    QApplication::setPalette(darkScheme());

    m_fenster.enter({gewicht, "200", "30", "m"});
    berechnen();

    QCOMPARE(m_log, Protokoll{});
    // Makes sure that a category is on display, since the contrast of an empty label would say
    // nothing.
    QVERIFY(!m_fenster.child<QLabel>("Lbl_Art")->text().isEmpty());
    const double kontrast = shownContrast(m_fenster.child(qPrintable(name)));
    QVERIFY2(kontrast >= 4.5, qPrintable(u"contrast %1:1"_s.arg(kontrast)));
}

void TestHauptfenster::dunklesFarbschemaDialoge()
{
    const QPalette vorher = QApplication::palette();
    const auto zurueck = qScopeGuard([&] { QApplication::setPalette(vorher); });
    // Here the scheme is dark before the window is shown, unlike in dunklesFarbschema(), where it
    // changes under an open window.
    QApplication::setPalette(darkScheme());
    m_fenster.show();
    QList<double> kontraste;
    m_antwort->onMessageBox([&](QMessageBox *box) {
        // The object name that Qt itself gives to the text label of a QMessageBox. If it is not
        // found, the lambda returns without adding a value and the count below fails.
        auto *text = box->findChild<QLabel *>(u"qt_msgbox_label"_s);
        QVERIFY(text);
        kontraste << shownContrast(text);
    });
    m_antwort->onOtherDialog([&](QWidget *hilfe) {
        kontraste << shownContrast(hilfe->findChild<QLabel *>(u"Lbl_Link"_s));
        QVERIFY(pressBack(hilfe));
    });

    // The height 99 is refused, which brings up the message box to be measured; the click on
    // Btn_About then brings up the help window.
    m_fenster.enter({"80", "99", "30", "m"});
    berechnen();
    m_fenster.click("Btn_About");

    // One value from each dialog. Without the count, a dialog that never opened would leave the
    // loop with nothing to check and the test would pass.
    QCOMPARE(kontraste.size(), 2);
    for (const double kontrast : std::as_const(kontraste))
        QVERIFY2(kontrast >= 4.5, qPrintable(u"contrast %1:1"_s.arg(kontrast)));
}

// The test class has Q_OBJECT inside a .cpp file, so the code moc generates for it has to be
// included after the class, at the end of this file.
BMI_TEST_MAIN(TestHauptfenster)
#include "tst_hauptfenster.moc"
