/*
 * Fills a table of libwayland-client entry points from the copy already in the process, and
 * fetches the display connection Qt uses. Requests to the compositor need both: the display names
 * the connection, the table holds the calls.
 */
#include "platform/waylandclient.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <dlfcn.h>

namespace platform::wayland {

namespace {

template <typename T> bool take(void *library, const char *name, T &into)
{
    into = reinterpret_cast<T>(dlsym(library, name));
    return into != nullptr;
}

} // namespace

std::optional<Client> loadedClient()
{
    // RTLD_NOLOAD never loads the library: it yields a handle only when the process already has
    // it, and that handle counts as a reference, which dlclose() below gives back.
    void *library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return std::nullopt;
    Client c{};
    // The chain stops at the first missing symbol and leaves the later fields null, so a partly
    // filled table is never returned.
    const bool complete =
        take(library, "wl_display_create_queue", c.createQueue) &&
        take(library, "wl_event_queue_destroy", c.destroyQueue) &&
        take(library, "wl_proxy_create_wrapper", c.createWrapper) &&
        take(library, "wl_proxy_wrapper_destroy", c.destroyWrapper) &&
        take(library, "wl_proxy_set_queue", c.setQueue) &&
        take(library, "wl_display_roundtrip_queue", c.roundtripQueue) &&
        take(library, "wl_display_dispatch_queue_pending", c.dispatchQueuePending) &&
        take(library, "wl_proxy_marshal_flags", c.marshalFlags) &&
        take(library, "wl_proxy_add_listener", c.addListener) &&
        take(library, "wl_proxy_get_version", c.version) &&
        take(library, "wl_proxy_destroy", c.destroyProxy) &&
        take(library, "wl_registry_interface", c.registryInterface) &&
        take(library, "wl_output_interface", c.outputInterface) &&
        take(library, "wl_surface_interface", c.surfaceInterface);
    // Qt keeps the library loaded for as long as the process runs.
    dlclose(library);
    return complete ? std::optional(c) : std::nullopt;
}

wl_display *qtDisplay()
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native)
        return nullptr;
    return static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
}

} // namespace platform::wayland
