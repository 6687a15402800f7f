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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString Altersmeldung = QStringLiteral("Das Alter muß größer als 6 sein!");

struct Eingaben {
    QString gewicht, groesse, alter, geschlecht;
};

// What a screen reader is told about WIDGET.
QString zugaenglich(QWidget *widget, QAccessible::Text was)
{
    QAccessibleInterface *schnittstelle = QAccessible::queryAccessibleInterface(widget);
    return schnittstelle ? schnittstelle->text(was) : QStringLiteral("<not accessible>");
}

} // namespace

Q_DECLARE_METATYPE(Eingaben)

class TestHauptfenster : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aufbau_data();
    void aufbau();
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
    void endeSchliesstFenster();
    void schliessenWaehrendTon();
    void zugaenglichkeit();

private:
    template <typename T> T *kind(const char *name)
    {
        T *widget = m_fenster->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    void anzeigen();
    void eingeben(const Eingaben &werte);
    void berechnen() { QTest::mouseClick(kind<QPushButton>("Btn_BMIBerechnen"), Qt::LeftButton); }

    Protokoll m_log;
    std::unique_ptr<RecordingTone> m_ton;
    std::unique_ptr<DialogAnswerer> m_antwort;
    std::unique_ptr<TF_RazaZAZ> m_fenster;
};

void TestHauptfenster::init()
{
    resetProgramState();
    m_log.clear();
    m_ton = std::make_unique<RecordingTone>(m_log);
    m_antwort = std::make_unique<DialogAnswerer>(m_log);
}

void TestHauptfenster::cleanup()
{
    m_fenster.reset();
    m_antwort.reset();
    m_ton.reset();
}

void TestHauptfenster::anzeigen()
{
    m_fenster = std::make_unique<TF_RazaZAZ>();
    m_fenster->show();
    m_fenster->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_fenster.get()));
}

// As a user: Tab into each box in turn, type, and leave it with Tab.
void TestHauptfenster::eingeben(const Eingaben &werte)
{
    auto *gewicht = kind<platform::MaskedWeightEdit>("MaE_Gewicht");
    kind<QPushButton>("Btn_About")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_fenster.get(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), gewicht);
    if (!werte.gewicht.isNull())
        QTest::keyClicks(gewicht, werte.gewicht);
    for (const auto &[name, text] :
         {std::pair{"Ted_Groesse", werte.groesse}, std::pair{"Ted_Alter", werte.alter},
          std::pair{"Ted_Geschlecht", werte.geschlecht}}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto *feld = kind<QLineEdit>(name);
        QCOMPARE(QApplication::focusWidget(), feld);
        QTest::keyClicks(feld, text);
    }
}

void TestHauptfenster::aufbau_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("platz");

    QTest::newRow("title") << "Pan_Titel" << QRect(8, 9, 392, 31);
    QTest::newRow("request") << "Pan_Anfrage" << QRect(8, 47, 392, 28);
    QTest::newRow("weight") << "MaE_Gewicht" << QRect(165, 90, 48, 23);
    QTest::newRow("height") << "Ted_Groesse" << QRect(165, 126, 48, 23);
    QTest::newRow("age") << "Ted_Alter" << QRect(165, 166, 48, 23);
    QTest::newRow("sex") << "Ted_Geschlecht" << QRect(165, 207, 48, 23);
    QTest::newRow("result") << "Lbl_Ergebnis" << QRect(8, 256, 145, 22);
    QTest::newRow("bmi panel") << "Pan_BMI" << QRect(165, 256, 48, 24);
    QTest::newRow("bmi") << "Lbl_BMI" << QRect(0, 0, 48, 24);
    QTest::newRow("category") << "Lbl_Art" << QRect(224, 256, 186, 22);
    QTest::newRow("quit") << "Btn_Ende" << QRect(288, 296, 75, 25);
    QTest::newRow("about") << "Btn_About" << QRect(288, 87, 75, 25);
}

void TestHauptfenster::aufbau()
{
    QFETCH(QString, name);
    QFETCH(QRect, platz);
    anzeigen();

    const auto *widget = m_fenster->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), platz);
    QCOMPARE(m_fenster->windowTitle(), QStringLiteral("Raza ZAZ"));
    QCOMPARE(m_fenster->size(), QSize(417, 340));
    QCOMPARE(m_fenster->minimumSize(), m_fenster->maximumSize());
}

void TestHauptfenster::anfangszustand()
{
    anzeigen();

    QCOMPARE(kind<platform::MaskedWeightEdit>("MaE_Gewicht")->weightText(),
             QStringLiteral("0  ,0"));
    QCOMPARE(QApplication::focusWidget(), kind<QWidget>("MaE_Gewicht"));
    QVERIFY(kind<QLineEdit>("Ted_Groesse")->text().isEmpty());
    QVERIFY(kind<QLineEdit>("Ted_Alter")->text().isEmpty());
    QVERIFY(kind<QLineEdit>("Ted_Geschlecht")->text().isEmpty());
    auto *bmi = kind<platform::ColorLabel>("Lbl_BMI");
    QCOMPARE(bmi->farbe(), platform::Weiss);
    QVERIFY(bmi->autoFillBackground());
    QVERIFY(bmi->text().isEmpty());
    auto *art = kind<platform::ColorLabel>("Lbl_Art");
    QVERIFY(!art->autoFillBackground());
    QVERIFY(art->text().isEmpty());
    QCOMPARE(kind<QLineEdit>("Ted_Alter")->maxLength(), 2);
    QCOMPARE(kind<QLineEdit>("Ted_Geschlecht")->maxLength(), 1);
}

void TestHauptfenster::beschriftungen_data()
{
    QTest::addColumn<QString>("sprache");
    QTest::addColumn<QStringList>("texte"); // title, result label, calculate, about

    QTest::newRow("DEU") << "DEU"
                         << QStringList{"Dein Body Mass Index", "Raza ZAZ beträgt", "BMI berechnen",
                                        "Über"};
    QTest::newRow("ENG") << "ENG"
                         << QStringList{"Your Body Mass Index", "Your BMI is", "Calculate BMI",
                                        "About"};
    QTest::newRow("unknown language") << "deu" << QStringList{"", "", "", ""};
}

void TestHauptfenster::beschriftungen()
{
    QFETCH(QString, sprache);
    QFETCH(QStringList, texte);
    Texte = TTexte{};
    Texte_Waehlen(sprache);
    anzeigen();

    QCOMPARE(kind<QLabel>("Pan_Titel")->text(), texte[0]);
    QCOMPARE(kind<QLabel>("Lbl_Ergebnis")->text(), texte[1]);
    QCOMPARE(kind<QPushButton>("Btn_BMIBerechnen")->text(), texte[2]);
    QCOMPARE(kind<QPushButton>("Btn_About")->text(), texte[3]);
    QCOMPARE(kind<QLabel>("Lbl_Gewicht")->text(), Texte.Txt_Gewicht);
    QCOMPARE(kind<QPushButton>("Btn_Loeschen")->text(), Texte.Txt_Loeschen);
    QCOMPARE(m_fenster->windowTitle(), QStringLiteral("Raza ZAZ"));
}

void TestHauptfenster::tabulatorReihenfolge()
{
    anzeigen();
    kind<QWidget>("MaE_Gewicht")->setFocus(Qt::TabFocusReason);

    QStringList reihenfolge{QApplication::focusWidget()->objectName()};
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

    QTest::newRow("man, normal weight") << Eingaben{"80,0", "180", "30", "m"} << "24,7"
                                        << platform::Farbe(0xB4E0C6) << "Normalgewicht";
    QTest::newRow("exactly halfway rounds up") << Eingaben{"97", "200", "30", "M"} << "24,3"
                                               << platform::Farbe(0xB4E0C6) << "Normalgewicht";
    QTest::newRow("woman on the bound 24")
        << Eingaben{"96", "200", "40", "W"} << "24,0" << platform::Farbe(0x00FFFF) << "Übergewicht";
    QTest::newRow("girl aged 8") << Eingaben{"45", "150", "8", "f"} << "20,0"
                                 << platform::Farbe(0x00FFFF) << "Übergewicht";
    QTest::newRow("boy aged 18, children's table")
        << Eingaben{"29,5", "100", "18", "m"} << "29,5" << platform::Farbe(0x0000FF)
        << "starkes Übergewicht";
    QTest::newRow("fourth digit lands behind the comma")
        << Eingaben{"1234", "300", "50", "m"} << "13,7" << platform::Farbe(0x0000FF)
        << "starkes Untergewicht";
}

void TestHauptfenster::berechnung()
{
    QFETCH(Eingaben, werte);
    QFETCH(QString, bmi);
    QFETCH(platform::Farbe, farbe);
    QFETCH(QString, kategorie);
    anzeigen();

    eingeben(werte);
    berechnen();

    QCOMPARE(m_log, Protokoll{});
    QCOMPARE(kind<QLabel>("Lbl_BMI")->text(), bmi);
    auto *art = kind<platform::ColorLabel>("Lbl_Art");
    QCOMPARE(art->farbe(), farbe);
    QVERIFY(art->autoFillBackground());
    QCOMPARE(art->palette().color(QPalette::Window), platform::toQColor(farbe));
    QCOMPARE(art->text(), kategorie);
}

void TestHauptfenster::ablehnungen_data()
{
    QTest::addColumn<Eingaben>("werte");
    QTest::addColumn<Protokoll>("erwartet");

    const QString groesse = QStringLiteral("message Die Größe muß mehr als 100cm sein!");
    const QString geschlecht = QStringLiteral("message Die Geschlecht muß w oder m sein!");
    const QString gewicht = QStringLiteral("message Das Gewicht muß größer als 0 sein!");
    const QString ton = QStringLiteral("tone 1000");

    QTest::newRow("height 99") << Eingaben{"80", "99", "30", "m"} << Protokoll{ton, groesse};
    QTest::newRow("age 6") << Eingaben{"80", "180", "6", "m"}
                           << Protokoll{ton, "message " + Altersmeldung};
    QTest::newRow("age 0") << Eingaben{"80", "180", "0", "m"}
                           << Protokoll{ton, "message " + Altersmeldung};
    QTest::newRow("sex x") << Eingaben{"80", "180", "30", "x"} << Protokoll{ton, geschlecht};
    QTest::newRow("weight 0") << Eingaben{"0", "180", "30", "m"} << Protokoll{ton, gewicht};
    QTest::newRow("all three, in order")
        << Eingaben{"80", "99", "6", "x"}
        << Protokoll{ton, groesse, ton, "message " + Altersmeldung, ton, geschlecht};
}

void TestHauptfenster::ablehnungen()
{
    QFETCH(Eingaben, werte);
    QFETCH(Protokoll, erwartet);
    anzeigen();

    eingeben(werte);
    berechnen();

    QCOMPARE(m_log, erwartet);
    QVERIFY(Eingabefehler());
    QVERIFY(kind<QLabel>("Lbl_BMI")->text().isEmpty());
    QVERIFY(kind<QLabel>("Lbl_Art")->text().isEmpty());
}

void TestHauptfenster::umwandlungsfehlerLaesstWerteStehen()
{
    anzeigen();
    eingeben({"80", "180", "30", "m"});
    berechnen();
    QCOMPARE(kind<QLabel>("Lbl_BMI")->text(), QStringLiteral("24,7"));

    // An empty height stops the handler before the age is looked at.
    kind<QLineEdit>("Ted_Groesse")->clear();
    kind<QLineEdit>("Ted_Alter")->setText(QStringLiteral("5"));
    berechnen();

    QCOMPARE(m_log,
             Protokoll{"error \"\" is an invalid float.\n\nPress OK to continue; the program "
                       "keeps everything as it stood.\nPress Abort to end the program now."});
    QCOMPARE(Alter, 30);
    QVERIFY(!Fehler_Alter);
    QCOMPARE(kind<QLabel>("Lbl_BMI")->text(), QStringLiteral("24,7"));
    QVERIFY(m_fenster->isVisible());

    // The program carries on: the next press works as usual.
    kind<QLineEdit>("Ted_Groesse")->setText(QStringLiteral("200"));
    kind<QLineEdit>("Ted_Alter")->setText(QStringLiteral("30"));
    berechnen();
    QCOMPARE(kind<QLabel>("Lbl_BMI")->text(), QStringLiteral("20,0"));
}

void TestHauptfenster::gewichtsfeldMitKommaUnterPunktTrenner()
{
    platform::Separators::setCurrent({u'.', u','});
    anzeigen();

    eingeben({"80,5", "180", "30", "m"});
    berechnen();

    QCOMPARE(Gewicht, 80.5);
    QCOMPARE(m_log, Protokoll{});
    QCOMPARE(kind<QLabel>("Lbl_BMI")->text(), QStringLiteral("24.8"));
}

void TestHauptfenster::loeschenBehaeltGewicht()
{
    anzeigen();
    eingeben({"80", "180", "30", "m"});
    berechnen();

    QTest::mouseClick(kind<QPushButton>("Btn_Loeschen"), Qt::LeftButton);

    QCOMPARE(kind<platform::MaskedWeightEdit>("MaE_Gewicht")->weightText(),
             QStringLiteral("   , "));
    QVERIFY(kind<QLineEdit>("Ted_Groesse")->text().isEmpty());
    QVERIFY(kind<QLabel>("Lbl_BMI")->text().isEmpty());
    QVERIFY(kind<QLabel>("Lbl_Art")->text().isEmpty());
    QVERIFY(!kind<QLabel>("Lbl_Art")->autoFillBackground());
    QCOMPARE(Gewicht, 80.0);

    // New height, age and sex without visiting the weight box again.
    kind<QLineEdit>("Ted_Groesse")->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(kind<QLineEdit>("Ted_Groesse"), QStringLiteral("200"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(kind<QLineEdit>("Ted_Alter"), QStringLiteral("30"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(kind<QLineEdit>("Ted_Geschlecht"), QStringLiteral("m"));
    berechnen();

    QCOMPARE(kind<QLabel>("Lbl_BMI")->text(), QStringLiteral("20,0"));
}

void TestHauptfenster::knopfdruckOhneFokuswechselUebernimmtGewicht()
{
    anzeigen();
    eingeben({"80", "180", "30", "m"});
    auto *gewicht = kind<platform::MaskedWeightEdit>("MaE_Gewicht");
    gewicht->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(gewicht, QStringLiteral("97"));

    // As a screen reader's press action: the focus stays in the weight box.
    kind<QPushButton>("Btn_BMIBerechnen")->click();

    QCOMPARE(m_log, Protokoll{});
    QCOMPARE(Gewicht, 97.0);
    QCOMPARE(kind<QLabel>("Lbl_BMI")->text(), QStringLiteral("29,9"));
}

void TestHauptfenster::hilfeFensterOeffnetUndSchliesst()
{
    anzeigen();
    m_antwort->onOtherDialog([](QWidget *hilfe) {
        auto *zurueck = hilfe->findChild<QPushButton *>(QStringLiteral("Btn_Zurueck"));
        QVERIFY(zurueck);
        QTest::mouseClick(zurueck, Qt::LeftButton);
    });

    QTest::mouseClick(kind<QPushButton>("Btn_About"), Qt::LeftButton);
    QTest::mouseClick(kind<QPushButton>("Btn_About"), Qt::LeftButton);

    QCOMPARE(m_log, Protokoll({"dialog BMI - HIlfe", "dialog BMI - HIlfe"}));
    QVERIFY(m_fenster->findChildren<QDialog *>().isEmpty());
    QVERIFY(m_fenster->isVisible());
}

void TestHauptfenster::endeSchliesstFenster()
{
    anzeigen();

    QTest::mouseClick(kind<QPushButton>("Btn_Ende"), Qt::LeftButton);

    QVERIFY(!m_fenster->isVisible());
    QVERIFY(m_fenster->testAttribute(Qt::WA_QuitOnClose));
    // A normal window, listed by taskbars, with a close box only.
    QCOMPARE(m_fenster->windowType(), Qt::Window);
    QVERIFY(!(m_fenster->windowFlags() &
              (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(platform::ShutdownFlag::isSet());
}

void TestHauptfenster::schliessenWaehrendTon()
{
    anzeigen();
    eingeben({"80", "99", "30", "m"});
    QTimer::singleShot(0, m_fenster.get(), [this] {
        QVERIFY(m_ton->playing());
        m_fenster->close();
    });

    berechnen();

    // The wait ended early and no message box outlived the window.
    QCOMPARE(m_log, Protokoll{"tone 1000"});
    QVERIFY(!m_ton->playing());
    QVERIFY(!m_fenster->isVisible());
}

void TestHauptfenster::zugaenglichkeit()
{
    anzeigen();

    for (const auto &[name, feld] :
         {std::pair{"Lbl_Gewicht", "MaE_Gewicht"}, std::pair{"Lbl_Groesse", "Ted_Groesse"},
          std::pair{"Lbl_Alter", "Ted_Alter"}, std::pair{"Lbl_Geschlecht", "Ted_Geschlecht"}}) {
        auto *label = kind<QLabel>(name);
        QCOMPARE(label->buddy(), kind<QWidget>(feld));
        QVERIFY(!label->text().isEmpty());
        QCOMPARE(zugaenglich(kind<QWidget>(feld), QAccessible::Name), label->text());
    }
    auto *knopf = kind<QPushButton>("Btn_BMIBerechnen");
    auto *bmi = kind<QLabel>("Lbl_BMI");
    auto *art = kind<QLabel>("Lbl_Art");
    QCOMPARE(zugaenglich(knopf, QAccessible::Name), QStringLiteral("BMI berechnen"));
    QVERIFY(zugaenglich(bmi, QAccessible::Name).isEmpty());
    QVERIFY(zugaenglich(knopf, QAccessible::Description).isEmpty());

    eingeben({"80,0", "180", "30", "m"});
    berechnen();

    QCOMPARE(zugaenglich(bmi, QAccessible::Name), QStringLiteral("Raza ZAZ beträgt 24,7"));
    QCOMPARE(zugaenglich(art, QAccessible::Name), QStringLiteral("Normalgewicht"));
    // The result is read out from the button that was pressed.
    QCOMPARE(zugaenglich(knopf, QAccessible::Description),
             QStringLiteral("Raza ZAZ beträgt 24,7, Normalgewicht"));

    QTest::mouseClick(kind<QPushButton>("Btn_Loeschen"), Qt::LeftButton);
    QVERIFY(zugaenglich(bmi, QAccessible::Name).isEmpty());
    QVERIFY(zugaenglich(art, QAccessible::Name).isEmpty());
    QVERIFY(zugaenglich(knopf, QAccessible::Description).isEmpty());
}

BMI_TEST_MAIN(TestHauptfenster)
#include "tst_hauptfenster.moc"
