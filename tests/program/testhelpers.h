#pragma once

// Helpers for the suites that meet the program; those of the platform layer alone take
// platformhelpers.h.

#include "platformhelpers.h"
#include "u_bmi.h"
#include "u_start.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

// The text table a suite of the program starts each test with.
enum class Textwahl {
    Deutsch,  // as the windows are read in most tests
    OhneTexte // as start-up finds it before it chooses
};

// The base of every suite that meets the program: the fixture's reset, which covers the
// program's state too, then the text table the suite starts from.
class ProgramFixture : public TestFixture {
protected:
    virtual Textwahl texte() const { return Textwahl::Deutsch; }

private:
    void resetState() override
    {
        TestFixture::resetState();
        if (texte() == Textwahl::Deutsch)
            Texte_Waehlen(QStringLiteral("DEU"));
    }
};

// Whether text is measured as the user sees it. Under Wine, Qt's offscreen platform has only the
// fonts the tests give it (see cmake/testing.cmake), not Windows' own; Windows' platform
// measures with GDI's fonts, as on Windows.
inline bool textMeasured()
{
#ifdef Q_OS_WIN
    return QGuiApplication::platformName() != u"offscreen";
#else
    return true;
#endif
}

// The contrast ratio between two 8-bit sRGB colours as WCAG 2.0 defines it ("contrast ratio",
// "relative luminance"), in its own words: 1 for the same colour, 21 for black on white; text
// needs at least 4.5. The suite checks it against ratios published for literal colour pairs.
inline double contrastRatio(QRgb a, QRgb b)
{
    const auto relativeLuminance = [](QRgb c) {
        const auto component = [](int bits8) {
            const double sRGB = bits8 / 255.0;
            return sRGB <= 0.03928 ? sRGB / 12.92 : std::pow((sRGB + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * component(qRed(c)) + 0.7152 * component(qGreen(c)) +
               0.0722 * component(qBlue(c));
    };
    const double l1 = std::max(relativeLuminance(a), relativeLuminance(b));
    const double l2 = std::min(relativeLuminance(a), relativeLuminance(b));
    return (l1 + 0.05) / (l2 + 0.05);
}

// The contrast of the text WIDGET shows, from its rendered pixels inside its frame: the colour
// that fills most of it is the background, the one that stands out most from that the text.
inline double shownContrast(QWidget *widget)
{
    const QImage image = widget->grab(widget->contentsRect()).toImage();
    QHash<QRgb, int> count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++count[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        best = std::max(best, contrastRatio(background, it.key()));
    return best;
}

// A dark colour scheme as desktops ship it (light grey text on dark grey).
inline QPalette darkScheme()
{
    const QColor text(239, 240, 241), window(49, 54, 59), base(35, 38, 41);
    QPalette dark(text, window, window.lighter(150), window.darker(150), window.darker(120), text,
                  Qt::white, base, window);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(110, 113, 115));
    return dark;
}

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

// The named controls of WINDOW that the user sees, Qt's own inner parts left out.
inline QList<QWidget *> visibleControls(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!control->objectName().isEmpty() && !control->objectName().startsWith(u"qt_") &&
            control->isVisibleTo(window))
            controls << control;
    }
    return controls;
}

// The room a label or button gives its caption, the caption, and how it is laid out in it.
struct CaptionRoom {
    QRect room;
    QString text;
    int flags = 0;
};

inline std::optional<CaptionRoom> captionRoom(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        QRect room = label->contentsRect();
        const int margin = label->margin();
        room.adjust(margin, margin, -margin, -margin);
        // A framed label keeps half an x clear beside text that leans to one side.
        int indent = label->indent();
        if (indent < 0 && label->frameWidth() > 0)
            indent = label->fontMetrics().horizontalAdvance(u'x') / 2;
        if (indent > 0) {
            if (label->alignment() & Qt::AlignLeft)
                room.setLeft(room.left() + indent);
            if (label->alignment() & Qt::AlignRight)
                room.setRight(room.right() - indent);
        }
        return CaptionRoom{room, label->text(),
                           int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0)};
    }
    if (const auto *button = qobject_cast<const QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return CaptionRoom{room, button->text(), Qt::AlignCenter | Qt::TextShowMnemonic};
    }
    return std::nullopt;
}

// What is wrong with the layout of WINDOW as shown: captions cut off, controls that overlap
// one another, controls that reach out of their window. Empty when nothing is.
inline QStringList layoutFaults(QWidget *window)
{
    QStringList faults;
    const QList<QWidget *> controls = visibleControls(window);
    const auto size = [](const QRect &r) {
        return QStringLiteral("%1x%2").arg(r.width()).arg(r.height());
    };
    for (QWidget *control : controls) {
        const QString name = control->objectName();
        if (const std::optional<CaptionRoom> caption = captionRoom(control);
            caption && !caption->text.isEmpty()) {
            const QRect needed =
                control->fontMetrics().boundingRect(caption->room, caption->flags, caption->text);
            if (!caption->room.contains(needed))
                faults << QStringLiteral("%1: \"%2\" needs %3, has %4")
                              .arg(name, caption->text, size(needed), size(caption->room));
        }
        const QRect inWindow(control->mapTo(window, QPoint(0, 0)), control->size());
        if (!window->rect().contains(inWindow))
            faults << QStringLiteral("%1 at %2,%3 %4 reaches out of the window's %5")
                          .arg(name)
                          .arg(inWindow.x())
                          .arg(inWindow.y())
                          .arg(size(inWindow), size(window->rect()));
        for (QWidget *other : controls) {
            if (other != control && other->parentWidget() == control->parentWidget() &&
                name < other->objectName() && control->geometry().intersects(other->geometry()))
                faults << QStringLiteral("%1 overlaps %2").arg(name, other->objectName());
        }
    }
    return faults;
}

// What is wrong with the layout of WINDOW WHEN (e.g. "on opening"), with the scale it is shown
// at; empty when nothing is.
inline QString layoutReport(QWidget *window, const QString &when)
{
    const QStringList faults = layoutFaults(window);
    if (faults.isEmpty())
        return {};
    return QStringLiteral("%1 at %2 %: %3")
        .arg(when)
        .arg(qRound(window->devicePixelRatioF() * 100))
        .arg(faults.join(QStringLiteral("; ")));
}

// The rows of a test that runs once in each language of the text table, in column "sprache".
inline void languageRows()
{
    QTest::addColumn<QString>("sprache");
    QTest::newRow("German") << QStringLiteral("DEU");
    QTest::newRow("English") << QStringLiteral("ENG");
}
