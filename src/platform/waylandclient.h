#pragma once

// Only the protocol's types and numbers: the client library is Qt's, found at run time.
#include <wayland-client-protocol.h>

#include <optional>

namespace platform::wayland {

// The few calls of libwayland-client that our own requests to the compositor take. The program
// does not link the library, so that a start on X11 neither loads nor links it; on Wayland Qt's
// platform has loaded it, and the calls are taken from there.
struct Client {
    wl_event_queue *(*createQueue)(wl_display *);
    void (*destroyQueue)(wl_event_queue *);
    void *(*createWrapper)(void *);
    void (*destroyWrapper)(void *);
    void (*setQueue)(wl_proxy *, wl_event_queue *);
    int (*roundtripQueue)(wl_display *, wl_event_queue *);
    int (*dispatchQueuePending)(wl_display *, wl_event_queue *);
    wl_proxy *(*marshalFlags)(wl_proxy *, uint32_t, const wl_interface *, uint32_t, uint32_t, ...);
    int (*addListener)(wl_proxy *, void (**)(void), void *);
    uint32_t (*version)(wl_proxy *);
    void (*destroyProxy)(wl_proxy *);
    const wl_interface *registryInterface;
    const wl_interface *outputInterface;
    const wl_interface *surfaceInterface;
};

// The library Qt loaded; none when it is not loaded.
std::optional<Client> loadedClient();

// The display Qt is connected to; none when Qt runs on another platform.
wl_display *qtDisplay();

inline wl_proxy *proxy(void *object)
{
    return static_cast<wl_proxy *>(object);
}

template <typename Listener>
void listen(const Client &client, void *object, const Listener &listener, void *data)
{
    client.addListener(proxy(object),
                       reinterpret_cast<void (**)(void)>(const_cast<Listener *>(&listener)), data);
}

} // namespace platform::wayland
