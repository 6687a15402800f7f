#include "platform/tonedevice.h"

#include "platform/processstate.h"

#include <QApplication>
#include <QEvent>
#include <QLibrary>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <thread>

namespace platform {

namespace {

ToneDevice *installedDevice = nullptr;
const ProcessState::Registration defaultDevice{[] {
    installedDevice = nullptr;
}};

// The sound server's client libraries would add a good share to every start, so the device
// that uses them lives in a library of its own, loaded after the window is up (or at the first
// tone, whichever comes first).
class LoadingToneDevice final : public ToneDevice {
public:
    ~LoadingToneDevice() override
    {
        if (m_loader.joinable())
            m_loader.join();
    }

    void start(quint16 frequencyHz, qint32 durationMs) override
    {
        if (ToneDevice *device = loaded())
            device->start(frequencyHz, durationMs);
        else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::beep();
    }

    void stop() override
    {
        if (ToneDevice *device = loaded())
            device->stop();
    }

    // Loading maps some twenty libraries and opens a connection to the sound server, which
    // takes tens of milliseconds that no click should wait for.
    void prepare()
    {
        if (m_tried)
            return;
        m_tried = true;
        m_loader = std::thread([this, places = places()] { m_device.reset(load(places)); });
    }

private:
    ToneDevice *loaded()
    {
        if (m_loader.joinable())
            m_loader.join();
        if (!m_tried) {
            m_tried = true;
            m_device.reset(load(places()));
        }
        return m_device.get();
    }

    // Next to the program in the build tree, in its own folder once installed; never from the
    // working directory.
    static QStringList places()
    {
        const QString programDir = QCoreApplication::applicationDirPath();
        return {programDir + QLatin1String("/" BMI_AUDIO_LIBRARY),
                programDir + QLatin1String("/" BMI_AUDIO_INSTALL_DIR "/" BMI_AUDIO_LIBRARY)};
    }

    static ToneDevice *load(const QStringList &places)
    {
        for (const QString &place : places) {
            QLibrary library(place);
            // The library stays loaded: the device's code runs until the program ends.
            if (auto create = reinterpret_cast<CreateAudioToneDevice *>(
                    library.resolve(CreateAudioToneDeviceSymbol)))
                return create();
        }
        return nullptr;
    }

    std::unique_ptr<ToneDevice> m_device;
    std::thread m_loader;
    bool m_tried = false;
};

LoadingToneDevice &defaultToneDevice()
{
    static LoadingToneDevice device;
    return device;
}

// Waits for the window's first paint, then for the event loop to have nothing left to do.
class AfterFirstPaint final : public QObject {
public:
    explicit AfterFirstPaint(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // A zero timer fires once the paint and what was queued with it are through.
            QTimer::singleShot(0, this, [this] {
                defaultToneDevice().prepare();
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

ToneDevice &ToneDevice::current()
{
    if (installedDevice)
        return *installedDevice;
    return defaultToneDevice();
}

void ToneDevice::setCurrent(ToneDevice *device)
{
    installedDevice = device;
}

void ToneDevice::prepareAfterFirstPaint(QWidget *window)
{
    new AfterFirstPaint(window);
}

} // namespace platform
