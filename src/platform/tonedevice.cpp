#include "platform/tonedevice.h"

#include "platform/processstate.h"

#include <QApplication>
#include <QLibrary>

#include <memory>

namespace platform {

namespace {

ToneDevice *installedDevice = nullptr;
const ProcessState::Registration defaultDevice{[] {
    installedDevice = nullptr;
}};

// Qt Multimedia and the sound server's client libraries would add a good
// share to every start, so the device that uses them lives in a library of
// its own that is loaded when the first tone sounds.
class LoadingToneDevice final : public ToneDevice {
public:
    void start(quint16 frequencyHz, qint32 durationMs) override
    {
        if (ToneDevice *device = loaded())
            device->start(frequencyHz, durationMs);
        else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::beep();
    }

    void stop() override
    {
        if (m_device)
            m_device->stop();
    }

private:
    ToneDevice *loaded()
    {
        if (!m_tried) {
            m_tried = true;
            m_device.reset(load());
        }
        return m_device.get();
    }

    // Next to the program in the build tree, in its own folder once installed;
    // never from the working directory.
    static ToneDevice *load()
    {
        const QString programDir = QCoreApplication::applicationDirPath();
        for (const QString &dir :
             {programDir, programDir + QLatin1String("/" BMI_AUDIO_INSTALL_DIR)}) {
            QLibrary library(dir + QLatin1String("/" BMI_AUDIO_LIBRARY));
            // The library stays loaded: the device's code runs until the program ends.
            if (auto create = reinterpret_cast<CreateAudioToneDevice *>(
                    library.resolve(CreateAudioToneDeviceSymbol)))
                return create();
        }
        return nullptr;
    }

    std::unique_ptr<ToneDevice> m_device;
    bool m_tried = false;
};

} // namespace

ToneDevice &ToneDevice::current()
{
    if (installedDevice)
        return *installedDevice;
    static LoadingToneDevice defaultDevice;
    return defaultDevice;
}

void ToneDevice::setCurrent(ToneDevice *device)
{
    installedDevice = device;
}

} // namespace platform
