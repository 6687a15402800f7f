#include "testhelpers.h"
#include "u_hilfe.h"
#include "u_start.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

class TestHilfe : public ProgramFixture {
    Q_OBJECT

protected:
    // The texts' rows choose their language themselves, an unknown one among them.
    Textwahl texte() const override
    {
        return qstrcmp(QTest::currentTestFunction(), "texte") == 0 ? Textwahl::OhneTexte
                                                                   : Textwahl::Deutsch;
    }

private slots:
    void texte_data();
    void texte();
    void aufbau_data();
    void aufbau();
    void zurueckSchliesst();
    void tasteDruecktZurueck_data();
    void tasteDruecktZurueck();
    void versionsnummer();
    void vorlesen();
};

void TestHilfe::texte_data()
{
    QTest::addColumn<QString>("sprache");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("zurueck");

    QTest::newRow("DEU") << u"DEU"_s << u"Informationen über den BMI können gefuden werden bei:"_s
                         << u"Zurück"_s;
    QTest::newRow("ENG") << u"ENG"_s << u"Information about the BMI can be found at:"_s
                         << u"Back"_s;
    QTest::newRow("empty table") << u"eng"_s << QString() << QString();
}

void TestHilfe::texte()
{
    QFETCH(QString, sprache);
    QFETCH(QString, info);
    QFETCH(QString, zurueck);
    Texte_Waehlen(sprache);

    TF_Hilfe hilfe;
    auto label = [&](const char *name) {
        return hilfe.findChild<QLabel *>(QLatin1String(name));
    };

    QCOMPARE(hilfe.windowTitle(), QStringLiteral("BMI - HIlfe"));
    QCOMPARE(label("Lbl_Link")->text().section(u'\n', 0, 0), info);
    QCOMPARE(label("Lbl_Link")->text().count(u'\n'), info.isEmpty() ? 0 : 1);
    QCOMPARE(label("Lbl_Lizenz")->text(), Texte.Txt_Lizenz);
    QCOMPARE(hilfe.findChild<QPushButton *>(QStringLiteral("Btn_Zurueck"))->text(), zurueck);
    // The same in every language, and never empty.
    QVERIFY(label("Lbl_Copyright")->text().startsWith(QChar(0x00A9)));
    QCOMPARE(label("Lbl_Kontakt")->text().count(u'\n'), 1);
    QVERIFY(!label("Lbl_Version")->isHidden());
    QCOMPARE(label("Lbl_Version")->text(), QStringLiteral("Ver: ") + Versionsnummer());
}

void TestHilfe::aufbau_data()
{
    languageRows();
}

// Every caption fits its control, no two controls overlap and all lie inside the window;
// ctest runs this again at 200 % and with large desktop fonts.
void TestHilfe::aufbau()
{
    if (!textMeasured())
        QSKIP("no fonts to measure the captions with on this platform");
    QFETCH(QString, sprache);
    Texte_Waehlen(sprache);
    TF_Hilfe hilfe;
    hilfe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hilfe));

    const QString fehler = layoutReport(&hilfe, u"on opening"_s);
    QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
    // Return and Enter press the button that has the focus.
    QVERIFY(hilfe.findChild<QPushButton *>(QStringLiteral("Btn_Zurueck"))->autoDefault());
    // So that the address can be copied into a browser.
    QCOMPARE(hilfe.findChild<QLabel *>(QStringLiteral("Lbl_Link"))->textInteractionFlags(),
             Qt::TextSelectableByMouse);
}

void TestHilfe::zurueckSchliesst()
{
    TF_Hilfe hilfe;
    const auto antwort = whenDialogReady([](QWidget *dialog) { QVERIFY(pressBack(dialog)); });

    QCOMPARE(hilfe.exec(), int(QDialog::Rejected));
    QVERIFY(!hilfe.isVisible());
}

void TestHilfe::tasteDruecktZurueck_data()
{
    QTest::addColumn<int>("taste");
    QTest::addColumn<Qt::KeyboardModifiers>("zusatz");

    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
}

void TestHilfe::tasteDruecktZurueck()
{
    QFETCH(int, taste);
    QFETCH(Qt::KeyboardModifiers, zusatz);
    TF_Hilfe hilfe;
    QWidget *fokus = nullptr;
    const auto antwort = whenDialogReady([&](QWidget *dialog) {
        // The window opens with the focus on its only button.
        fokus = QApplication::focusWidget();
        QTest::keyClick(fokus, Qt::Key(taste), zusatz);
        // Should the key do nothing, the window still ends, as not rejected.
        if (dialog->isVisible())
            hilfe.accept();
    });

    QCOMPARE(hilfe.exec(), int(QDialog::Rejected));
    QCOMPARE(fokus, hilfe.findChild<QWidget *>(u"Btn_Zurueck"_s));
}

void TestHilfe::versionsnummer()
{
    QCOMPARE(Versionstext(0x00020000, 0x00000046), QStringLiteral("2.0.0.70"));
    QCOMPARE(Versionstext(0xFFFF0001, 0x00020003), QStringLiteral("65535.1.2.3"));
    // What the build set in its project version.
    QCOMPARE(Versionsnummer(), QStringLiteral(BMI_VERSION));
}

// A screen reader reads the window's description when it opens: every line of the window, top
// to bottom; the labels themselves are tied to the window, so that none is read a second time.
void TestHilfe::vorlesen()
{
    Texte_Waehlen(u"DEU"_s);
    TF_Hilfe hilfe;
    QList<QLabel *> labels = hilfe.findChildren<QLabel *>();
    std::ranges::sort(labels, {}, [](const QLabel *label) { return label->y(); });

    const QString beschreibung =
        QAccessible::queryAccessibleInterface(&hilfe)->text(QAccessible::Description);
    qsizetype ab = 0;
    for (QLabel *label : labels) {
        QVERIFY(!label->text().isEmpty());
        const qsizetype stelle = beschreibung.indexOf(label->text(), ab);
        QVERIFY2(stelle >= ab, qPrintable(label->objectName() + u" is not read in its place"_s));
        ab = stelle + label->text().size();
        QVERIFY(!QAccessible::queryAccessibleInterface(label)
                     ->relations(QAccessible::Labelled)
                     .isEmpty());
    }
}

BMI_TEST_MAIN(TestHilfe)
#include "tst_hilfe.moc"
