#pragma once

#include <QtGlobal>

namespace platform {

// Sounds a continuous tone until stopped; the caller keeps the event loop running meanwhile.
class ToneDevice {
public:
    // Inline, so that the audio library needs nothing from the program.
    virtual ~ToneDevice() = default;

    // Starting while a tone plays replaces it with the new frequency.
    virtual void start(quint16 frequencyHz) = 0;
    virtual void stop() = 0;

    // The device the program sounds its tones on: an AudioToneDevice from the audio library,
    // loaded at the first tone, unless one was installed. Without that library the desktop's
    // beep sounds instead.
    static ToneDevice &current();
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
