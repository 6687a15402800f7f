#pragma once

#include "platform/tonedevice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>

class QAudioSink;
class QIODevice;
class QTimer;

namespace platform {

class SineGenerator;

// Plays tones as a sine on the default audio output. Qt Multimedia is first touched by start(),
// so the audio backend does not load while the program starts up. Without a usable output the
// desktop's beep sounds once per start instead; nothing here blocks or reports an error.
//
// The tone sounds for its duration, or from start() to an earlier stop(), one output buffer
// later: the stream opens with a buffer of silence and never holds more of the tone than has
// been asked for by then, so the tone ends to the sample whenever stop() comes. The stream plays
// on until that end has been played and then closes by itself.
class AudioToneDevice : public ToneDevice {
public:
    AudioToneDevice();
    ~AudioToneDevice() override;

    AudioToneDevice(const AudioToneDevice &) = delete;
    AudioToneDevice &operator=(const AudioToneDevice &) = delete;

    void start(quint16 frequencyHz, qint32 durationMs) override;
    void stop() override;

private:
    bool play(quint16 frequencyHz, qint32 durationMs);
    // How much of the tone the clock has asked for by now, at most its whole length.
    qint64 askedForBytes() const;
    bool ensureSink();
    void feed();
    QByteArray nextBytes(qint64 count);
    void halt();
    void fallBack();

    // These belong to the application object when there is one, so they go away before the
    // application does even though the default device lives on until static destruction.
    QPointer<QAudioSink> m_sink;
    QPointer<QTimer> m_feedTimer;
    QPointer<QTimer> m_closeTimer;
    QPointer<SineGenerator> m_generator;
    QPointer<QIODevice> m_sinkInput;
    QByteArray m_pending;
    QByteArray m_sinkDeviceId;
    QElapsedTimer m_toneClock;
    qint64 m_bufferBytes = 0;
    // Silence still to be written ahead of the tone.
    qint64 m_leadBytes = 0;
    qint64 m_toneBytes = 0;
    // How much of the tone belongs to it in all: its duration, or less once stop() cut it short.
    qint64 m_toneEndBytes = 0;
    bool m_stopped = false;
    bool m_fellBack = false;
};

} // namespace platform
