#pragma once

// Helpers for every suite, the platform layer's included: nothing here knows the program.

#include "platform/application.h"
#include "platform/processstate.h"
#include "platform/separators.h"
#include "platform/tonedevice.h"
#include "platform/toolkittexts.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// What the user would have heard and seen, in order: "tone 1000",
// "message <text>", "error <text>", "dialog <title>".
using Protokoll = QStringList;

// The process-wide state as a fresh start in German with a decimal comma leaves it: every piece
// back as a fresh process has it, then the German desktop's choices, whatever the machine's.
inline void resetProcessState()
{
    platform::ProcessState::reset();
    platform::Separators::setCurrent({u',', u'.'});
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

// Environment variables as a test sets them, for the rest of the test; the old ones come back
// when it ends. Each setting is "NAME=value", or "NAME" alone to unset the variable.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const QStringList &settings)
    {
        for (const QString &setting : settings) {
            const qsizetype equals = setting.indexOf(u'=');
            const QByteArray name = setting.left(equals).toUtf8();
            m_before << std::pair(name, qEnvironmentVariableIsSet(name.constData())
                                            ? std::optional(qgetenv(name.constData()))
                                            : std::nullopt);
            if (equals < 0)
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), setting.mid(equals + 1).toUtf8());
        }
    }
    ~ScopedEnvironment()
    {
        // Backwards, so that a name set twice gets its first value back.
        for (auto it = m_before.crbegin(); it != m_before.crend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_before;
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

    void start(quint16 frequencyHz, qint32 durationMs) override
    {
        m_log << QStringLiteral("tone %1 Hz %2 ms").arg(frequencyHz).arg(durationMs);
        m_playing = true;
        if (m_whileSounding)
            QTimer::singleShot(0, std::exchange(m_whileSounding, {}));
    }
    void stop() override
    {
        QVERIFY2(m_playing, "stop without start");
        m_playing = false;
    }
    bool playing() const { return m_playing; }
    // Runs ACTION once, as an event that arrives while the next tone sounds: what the user does
    // then. Posted when the tone starts, so it is handled inside the program's wait however
    // late that wait begins.
    void whileNextSounds(std::function<void()> action) { m_whileSounding = std::move(action); }

private:
    Protokoll &m_log;
    bool m_playing = false;
    std::function<void()> m_whileSounding;
};

// How the log records a message box: "error <text>" for the error report,
// "message <text>" for any other.
inline QString logEntry(const QMessageBox *box)
{
    const bool error = box->objectName() == QLatin1String("ErrorReport");
    return (error ? QStringLiteral("error ") : QStringLiteral("message ")) + box->text();
}

// However loaded the machine, a dialog that opens becomes active with its focus inside well
// within this; past it the test fails and says which dialog.
inline constexpr int DialogDeadlineMs = 20'000;

// Whether DIALOG is the active window and the focus has arrived in it: only then do keys
// reach it as they reach it for the user.
inline bool dialogReady(const QWidget *dialog)
{
    const QWidget *focus = QApplication::focusWidget();
    return dialog->isVisible() && dialog->isActiveWindow() && focus &&
           (focus == dialog || dialog->isAncestorOf(focus));
}

// Waits until DIALOG is ready; false, with the test failed, at the deadline or when it
// went away first.
inline bool waitForDialogReady(QWidget *dialog)
{
    const QPointer<QWidget> watched(dialog);
    const QString title = dialog->windowTitle();
    if (QTest::qWaitFor([&] { return !watched || dialogReady(watched); }, DialogDeadlineMs) &&
        watched)
        return true;
    const QString why =
        QStringLiteral("dialog \"%1\" %2 within %3 ms")
            .arg(title, watched ? QStringLiteral("did not become active with its focus")
                                : QStringLiteral("closed before it was ready"))
            .arg(DialogDeadlineMs);
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
    return false;
}

// Watches for the modal dialog that opens next and, once it is ready, hands it to ACT, as a
// user answers a dialog only when it is in front of them. A dialog that never gets ready fails
// the test and is closed, so that the test goes on to report it.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(std::function<void(QWidget *)> act, bool everyDialog)
        : m_act(std::move(act))
        , m_every(everyDialog)
    {
        connect(&m_poll, &QTimer::timeout, this, &ModalWatcher::look);
        m_poll.start(10);
    }

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || m_busy)
            return;
        // The dialog is answered in a nested event loop in which the timer fires again; the
        // same dialog must not be answered twice.
        m_busy = true;
        const QPointer<QWidget> dialog(modal);
        if (waitForDialogReady(dialog))
            m_act(dialog);
        else if (dialog)
            dialog->close();
        m_busy = false;
        if (!m_every)
            m_poll.stop();
    }

    std::function<void(QWidget *)> m_act;
    bool m_every;
    bool m_busy = false;
    QTimer m_poll;
};

// Hands the next modal dialog to ACT once it is ready; for a dialog that a test opens itself.
inline std::unique_ptr<ModalWatcher> whenDialogReady(std::function<void(QWidget *)> act)
{
    return std::make_unique<ModalWatcher>(std::move(act), false);
}

// Closes modal dialogs as they appear and are ready, as the user would, and logs them.
// Message boxes are answered with the button the test chose (OK unless told otherwise);
// other dialogs are handed to a callback.
class DialogAnswerer {
public:
    explicit DialogAnswerer(Protokoll &log)
        : m_log(log)
        , m_watcher([this](QWidget *dialog) { answer(dialog); }, true)
    {
    }

    void answerWith(QMessageBox::StandardButton button) { m_button = button; }
    // Called with each message box before it is answered.
    void onMessageBox(std::function<void(QMessageBox *)> handler) { m_box = std::move(handler); }
    void onOtherDialog(std::function<void(QWidget *)> handler) { m_other = std::move(handler); }

private:
    void answer(QWidget *modal)
    {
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
    }

    Protokoll &m_log;
    QMessageBox::StandardButton m_button = QMessageBox::Ok;
    std::function<void(QWidget *)> m_other;
    std::function<void(QMessageBox *)> m_box;
    ModalWatcher m_watcher;
};

// The base of every suite. Before each test function the process-wide state goes back to a
// fresh start's, so that no test sees what another left behind; suites put their own steps
// in prepare() and tidyUp(), never in slots of their own named init() or cleanup(), which
// would hide these (BMI_TEST_MAIN refuses such a suite).
class TestFixture : public QObject {
    Q_OBJECT

protected:
    virtual void resetState() { resetProcessState(); }
    virtual void prepare() {}
    virtual void tidyUp() {}

private slots:
    void init()
    {
        resetState();
        prepare();
    }
    void cleanup() { tidyUp(); }
};

// Stops a suite that is not built on the fixture or declares its own init() or cleanup() slot,
// which would skip the reset.
template <typename TestClass> void requireFixture()
{
    static_assert(std::is_base_of_v<TestFixture, TestClass>, "a suite derives from the fixture");
    const QMetaObject &suite = TestClass::staticMetaObject;
    for (const char *slot : {"init()", "cleanup()"}) {
        const int index = suite.indexOfMethod(slot);
        if (suite.method(index).enclosingMetaObject() != &TestFixture::staticMetaObject)
            qFatal("%s declares %s; override prepare() or tidyUp() instead", suite.className(),
                   slot);
    }
}

// Like QTEST_MAIN, but with the program's own application object, which
// reports errors that escape event handlers, and only for a suite on the fixture.
#define BMI_TEST_MAIN(TestClass)                                                                   \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QCoreApplication::setApplicationName(QStringLiteral("BMI"));                               \
        platform::Application app(argc, argv);                                                     \
        requireFixture<TestClass>();                                                               \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
