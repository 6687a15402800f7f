#pragma once

#include <QtGlobal>

class QWidget;

namespace platform {

// Sounds a tone while the caller keeps the event loop running, then is stopped by the caller.
class ToneDevice {
public:
    // Inline, so that the audio library needs nothing from the program.
    virtual ~ToneDevice() = default;

    // The tone lasts durationMs to the sample even when the event loop comes back late to
    // stop it, as it does on a busy machine; an earlier stop() ends it sooner. Starting while
    // a tone plays replaces it.
    virtual void start(quint16 frequencyHz, qint32 durationMs) = 0;
    // Called once the duration has passed, or sooner to cut the tone short.
    virtual void stop() = 0;

    // The device the program sounds its tones on: an AudioToneDevice from the audio library,
    // loaded by prepareAfterFirstPaint() or else at the first tone, unless one was installed.
    // Without that library the desktop's beep sounds instead.
    static ToneDevice &current();
    // Loads the audio library and makes its device, which connects to the sound server, on a
    // thread of its own once WINDOW has been painted for the first time: start-up does not
    // wait for it, and neither does the first tone.
    static void prepareAfterFirstPaint(QWidget *window);
    // Tests install a recording fake here; nullptr goes back to the default device.
    // The caller keeps ownership and must reset it before the device dies.
    static void setCurrent(ToneDevice *device);

protected:
    ToneDevice() = default;
    ToneDevice(const ToneDevice &) = default;
    ToneDevice &operator=(const ToneDevice &) = default;
};

} // namespace platform

// What the audio library exports to make its device; the caller owns the result.
using CreateAudioToneDevice = platform::ToneDevice *();
inline constexpr char CreateAudioToneDeviceSymbol[] = "bmi_create_audio_tone_device";
