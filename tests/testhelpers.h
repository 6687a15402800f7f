#pragma once

// Helpers for the suites that meet the program; those of the platform layer alone take
// platformhelpers.h.

#include "platformhelpers.h"
#include "u_bmi.h"
#include "u_start.h"

#include <QAbstractButton>

// The process-wide state as a fresh start in German with a decimal comma
// leaves it, so that each test of a window starts from the same place.
inline void resetProgramState()
{
    resetPlatformHooks();
    Startwerte_Zuruecksetzen();
    Eingaben_Zuruecksetzen();
    Texte_Waehlen(QStringLiteral("DEU"));
}

// The base of every suite that meets the program: the reset before each test function covers
// the program's state too.
class ProgramFixture : public TestFixture {
protected:
    void resetState() override { resetProgramState(); }
};

// Closes the help window with its own button, as the user would; false when
// DIALOG has no such button.
inline bool pressBack(QWidget *dialog)
{
    auto *back = dialog->findChild<QPushButton *>(QStringLiteral("Btn_Zurueck"));
    if (!back)
        return false;
    QTest::mouseClick(back, Qt::LeftButton);
    return true;
}

// What the user types into the four boxes of the main window, in tab order.
struct Eingaben {
    QString gewicht, groesse, alter, geschlecht;
};
Q_DECLARE_METATYPE(Eingaben)

// Shows the main window and works it as a user does: finds its controls by
// name, types into its boxes and presses its buttons. Dialogs that a press
// opens are closed by a DialogAnswerer or the test's own timer.
class MainWindowDriver {
public:
    // A new window, shown and active.
    void show()
    {
        m_window = std::make_unique<TF_RazaZAZ>();
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void reset() { m_window.reset(); }
    TF_RazaZAZ *window() const { return m_window.get(); }

    template <typename T = QWidget> T *child(const char *name) const
    {
        T *widget = m_window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }

    // Tabs into the weight box and types each value, leaving each box with Tab
    // for the next; a null weight leaves the weight box as it is.
    void enter(const Eingaben &werte)
    {
        child("Btn_About")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child("MaE_Gewicht"));
        if (!werte.gewicht.isNull())
            QTest::keyClicks(QApplication::focusWidget(), werte.gewicht);
        for (const auto &[name, text] :
             {std::pair{"Ted_Groesse", werte.groesse}, std::pair{"Ted_Alter", werte.alter},
              std::pair{"Ted_Geschlecht", werte.geschlecht}}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), child(name));
            QTest::keyClicks(QApplication::focusWidget(), text);
        }
    }

    // A left click on the button NAME.
    void click(const char *name) const
    {
        QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton);
    }

private:
    std::unique_ptr<TF_RazaZAZ> m_window;
};

// A program suite runs on the program's fixture.
#undef BMI_TEST_MAIN
#define BMI_TEST_MAIN(TestClass) BMI_TEST_MAIN_ON(TestClass, ProgramFixture)
