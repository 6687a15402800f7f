#pragma once

#include "platform/application.h"
#include "platform/screen.h"
#include "platform/separators.h"
#include "platform/shutdownflag.h"
#include "platform/tonedevice.h"
#include "u_bmi.h"
#include "u_start.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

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
}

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
    void onOtherDialog(std::function<void(QWidget *)> handler) { m_other = std::move(handler); }

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        m_last = modal;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            const QString kind = box->objectName() == QLatin1String("ErrorReport")
                                     ? QStringLiteral("error ")
                                     : QStringLiteral("message ");
            m_log << kind + box->text();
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
