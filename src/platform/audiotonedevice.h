#pragma once

#include "platform/tonedevice.h"

#include <QByteArray>
#include <QPointer>

class QAudioSink;
class QIODevice;
class QTimer;

namespace platform {

class SineGenerator;

// Plays tones as a sine on the default audio output. Qt Multimedia is first touched by start(),
// so the audio backend does not load while the program starts up. Without a usable output the
// desktop's beep sounds once per start instead; nothing here blocks or reports an error.
class AudioToneDevice : public ToneDevice {
public:
    AudioToneDevice();
    ~AudioToneDevice() override;

    AudioToneDevice(const AudioToneDevice &) = delete;
    AudioToneDevice &operator=(const AudioToneDevice &) = delete;

    void start(quint16 frequencyHz) override;
    void stop() override;

private:
    bool play(quint16 frequencyHz);
    bool ensureSink();
    void feed();
    void fallBack();

    // These belong to the application object when there is one, so they go away before the
    // application does even though the default device lives on until static destruction.
    QPointer<QAudioSink> m_sink;
    QPointer<QTimer> m_feedTimer;
    QPointer<SineGenerator> m_generator;
    QPointer<QIODevice> m_sinkInput;
    QByteArray m_pending;
    QByteArray m_sinkDeviceId;
    bool m_fellBack = false;
};

} // namespace platform
