#pragma once

#include "platform/application.h"
#include "platform/screen.h"
#include "platform/separators.h"
#include "platform/shutdownflag.h"
#include "platform/tonedevice.h"
#include "platform/toolkittexts.h"
#include "u_bmi.h"
#include "u_start.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QHash>
#include <QImage>
#include <QPalette>

#include <cmath>
#include <functional>
#include <memory>

// What the user would have heard and seen, in order: "tone 1000",
// "message <text>", "error <text>", "dialog <title>".
using Protokoll = QStringList;

// The process-wide state as a fresh start in German with a decimal comma
// leaves it, so that each test of a window starts from the same place.
inline void resetProgramState()
{
    Gewicht = 0;
    Groesse = 0;
    Alter = 0;
    Geschlecht = QChar();
    BMI_Wert = 0;
    Fehler_Gewicht = Fehler_Groesse = Fehler_Alter = Fehler_Geschlecht = false;
    platform::ShutdownFlag::reset();
    platform::Separators::setCurrent({u',', u'.'});
    platform::Screen::overridePrimarySize(std::nullopt);
    Texte = TTexte{};
    Texte_Waehlen(QStringLiteral("DEU"));
    platform::ToolkitTexts::follow(QLocale(QLocale::German, QLocale::Germany));
}

// A fresh temporary folder as the working folder, where the program keeps
// bmi.ini; the previous working folder comes back when it goes.
class WorkingFolder {
public:
    WorkingFolder()
        : m_before(QDir::currentPath())
        , m_ready(m_folder.isValid() && QDir::setCurrent(m_folder.path()))
    {
    }
    ~WorkingFolder() { QDir::setCurrent(m_before); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

    bool ready() const { return m_ready; }
    QString path() const { return m_folder.path(); }

private:
    QString m_before;
    QTemporaryDir m_folder;
    bool m_ready;
};

// Stands in for the loudspeaker and writes each tone into the log.
class RecordingTone : public platform::ToneDevice {
public:
    explicit RecordingTone(Protokoll &log)
        : m_log(log)
    {
        setCurrent(this);
    }
    ~RecordingTone() override { setCurrent(nullptr); }

    void start(quint16 frequencyHz) override
    {
        m_log << QStringLiteral("tone %1").arg(frequencyHz);
        m_playing = true;
    }
    void stop() override
    {
        QVERIFY2(m_playing, "stop without start");
        m_playing = false;
    }
    bool playing() const { return m_playing; }

private:
    Protokoll &m_log;
    bool m_playing = false;
};

// How the log records a message box: "error <text>" for the error report,
// "message <text>" for any other.
inline QString logEntry(const QMessageBox *box)
{
    const bool error = box->objectName() == QLatin1String("ErrorReport");
    return (error ? QStringLiteral("error ") : QStringLiteral("message ")) + box->text();
}

// The contrast ratio between two colours, by the web's accessibility guidelines: 1 for the same
// colour, 21 for black on white; text needs at least 4.5.
inline double contrastRatio(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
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
        best = std::max(best, contrastRatio(QColor(background), QColor(it.key())));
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

// Closes modal dialogs as they appear, as the user would, and logs them.
// Message boxes are answered with the button the test chose (OK unless
// told otherwise); other dialogs are handed to a callback.
class DialogAnswerer : public QObject {
public:
    explicit DialogAnswerer(Protokoll &log)
        : m_log(log)
    {
        connect(&m_poll, &QTimer::timeout, this, &DialogAnswerer::look);
        m_poll.start(10);
    }

    void answerWith(QMessageBox::StandardButton button) { m_button = button; }
    // Called with each message box before it is answered.
    void onMessageBox(std::function<void(QMessageBox *)> handler) { m_box = std::move(handler); }
    void onOtherDialog(std::function<void(QWidget *)> handler) { m_other = std::move(handler); }

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        m_last = modal;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_log << logEntry(box);
            if (m_box)
                m_box(box);
            QTest::mouseClick(box->button(m_button), Qt::LeftButton);
        } else {
            m_log << QStringLiteral("dialog ") + modal->windowTitle();
            if (m_other)
                m_other(modal);
        }
        m_last = nullptr;
    }

    Protokoll &m_log;
    QTimer m_poll;
    // The dialog being answered: a handler may spin a nested event loop in which the
    // timer fires again, and the same dialog must not be answered twice.
    QWidget *m_last = nullptr;
    QMessageBox::StandardButton m_button = QMessageBox::Ok;
    std::function<void(QWidget *)> m_other;
    std::function<void(QMessageBox *)> m_box;
};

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

// Like QTEST_MAIN, but with the program's own application object, which
// reports errors that escape event handlers.
#define BMI_TEST_MAIN(TestClass)                                                                   \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QCoreApplication::setApplicationName(QStringLiteral("BMI"));                               \
        platform::Application app(argc, argv);                                                     \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
