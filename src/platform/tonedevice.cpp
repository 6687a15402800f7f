#include "platform/tonedevice.h"

#include "platform/audiotonedevice.h"

namespace platform {

namespace {
ToneDevice *installedDevice = nullptr;
}

ToneDevice::~ToneDevice() = default;

ToneDevice &ToneDevice::current()
{
    if (installedDevice)
        return *installedDevice;
    // Built on first use only; its constructor leaves the audio backend unloaded.
    static AudioToneDevice defaultDevice;
    return defaultDevice;
}

void ToneDevice::setCurrent(ToneDevice *device)
{
    installedDevice = device;
}

} // namespace platform
