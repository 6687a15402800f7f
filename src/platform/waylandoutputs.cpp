#include "platform/waylandoutputs.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

// Only the protocol's types and numbers: the client library is Qt's, found at run time.
#include <wayland-client-protocol.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform::wayland {

QSize shownSize(const Output &output)
{
    // 1 and 3 turn by 90° and 270°, 5 and 7 do the same after a flip.
    return output.transform % 2 ? output.mode.transposed() : output.mode;
}

std::optional<QSize> countedSize(const std::vector<Output> &outputs, const QSize &needed)
{
    if (outputs.empty())
        return std::nullopt;
    for (const Output &output : outputs) {
        const QSize shown = shownSize(output);
        if (shown.width() >= needed.width() && shown.height() >= needed.height())
            return shown;
    }
    return shownSize(outputs.front());
}

namespace {

// The few calls of libwayland-client that reading the outputs takes. The program does not link
// the library, so that a start on X11 neither loads nor links it; on Wayland Qt's platform has
// loaded it, and the calls are taken from there.
struct Client {
    wl_event_queue *(*createQueue)(wl_display *);
    void (*destroyQueue)(wl_event_queue *);
    void *(*createWrapper)(void *);
    void (*destroyWrapper)(void *);
    void (*setQueue)(wl_proxy *, wl_event_queue *);
    int (*roundtripQueue)(wl_display *, wl_event_queue *);
    wl_proxy *(*marshalFlags)(wl_proxy *, uint32_t, const wl_interface *, uint32_t, uint32_t, ...);
    int (*addListener)(wl_proxy *, void (**)(void), void *);
    uint32_t (*version)(wl_proxy *);
    void (*destroyProxy)(wl_proxy *);
    const wl_interface *registryInterface;
    const wl_interface *outputInterface;
};

template <typename T> bool take(void *library, const char *name, T &into)
{
    into = reinterpret_cast<T>(dlsym(library, name));
    return into != nullptr;
}

// The library Qt loaded; none when it is not loaded.
std::optional<Client> loadedClient()
{
    void *library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return std::nullopt;
    Client c{};
    const bool complete = take(library, "wl_display_create_queue", c.createQueue) &&
                          take(library, "wl_event_queue_destroy", c.destroyQueue) &&
                          take(library, "wl_proxy_create_wrapper", c.createWrapper) &&
                          take(library, "wl_proxy_wrapper_destroy", c.destroyWrapper) &&
                          take(library, "wl_proxy_set_queue", c.setQueue) &&
                          take(library, "wl_display_roundtrip_queue", c.roundtripQueue) &&
                          take(library, "wl_proxy_marshal_flags", c.marshalFlags) &&
                          take(library, "wl_proxy_add_listener", c.addListener) &&
                          take(library, "wl_proxy_get_version", c.version) &&
                          take(library, "wl_proxy_destroy", c.destroyProxy) &&
                          take(library, "wl_registry_interface", c.registryInterface) &&
                          take(library, "wl_output_interface", c.outputInterface);
    // Qt keeps the library loaded for as long as the process runs.
    dlclose(library);
    return complete ? std::optional(c) : std::nullopt;
}

wl_proxy *proxy(void *object)
{
    return static_cast<wl_proxy *>(object);
}

template <typename Listener>
void listen(const Client &client, void *object, const Listener &listener, void *data)
{
    client.addListener(proxy(object),
                       reinterpret_cast<void (**)(void)>(const_cast<Listener *>(&listener)), data);
}

// One wl_output bound on our queue, with what its events have told so far.
struct Bound {
    wl_output *proxy = nullptr;
    Output output;
};

struct Listing {
    const Client *client = nullptr;
    wl_registry *registry = nullptr;
    std::vector<std::unique_ptr<Bound>> bound;
};

void onGeometry(void *data, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *,
                const char *, int32_t transform)
{
    static_cast<Bound *>(data)->output.transform = transform;
}

void onMode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    // An output lists all its modes; only the one flagged current is on the screen.
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<Bound *>(data)->output.mode = QSize(width, height);
}

void onDone(void *, wl_output *) {}

void onScale(void *, wl_output *, int32_t) {}

void onName(void *, wl_output *, const char *) {}

void onDescription(void *, wl_output *, const char *) {}

const wl_output_listener outputListener = {onGeometry, onMode, onDone,
                                           onScale,    onName, onDescription};

void onGlobal(void *data, wl_registry *registry, uint32_t id, const char *interface,
              uint32_t version)
{
    auto *listing = static_cast<Listing *>(data);
    const Client &client = *listing->client;
    if (std::strcmp(interface, client.outputInterface->name) != 0 || version < 2)
        return;
    auto bound = std::make_unique<Bound>();
    // Version 2 ends each description with done; 3 can release the output again.
    const uint32_t wanted = std::min<uint32_t>(version, 3);
    bound->proxy = reinterpret_cast<wl_output *>(
        client.marshalFlags(proxy(registry), WL_REGISTRY_BIND, client.outputInterface, wanted, 0,
                            id, client.outputInterface->name, wanted, nullptr));
    if (!bound->proxy)
        return;
    listen(client, bound->proxy, outputListener, bound.get());
    listing->bound.push_back(std::move(bound));
}

void onGlobalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

wl_display *qtDisplay()
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native)
        return nullptr;
    return static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
}

} // namespace

std::vector<Output> outputs()
{
    wl_display *display = qtDisplay();
    const std::optional<Client> loaded = display ? loadedClient() : std::nullopt;
    if (!loaded)
        return {};
    const Client &client = *loaded;
    // Our own queue, reached through a wrapper of the display: Qt's listeners and its event
    // thread never see these objects, and ours never see Qt's.
    wl_event_queue *queue = client.createQueue(display);
    if (!queue)
        return {};
    void *wrapped = client.createWrapper(display);
    if (!wrapped) {
        client.destroyQueue(queue);
        return {};
    }
    client.setQueue(proxy(wrapped), queue);

    Listing listing;
    listing.client = &client;
    listing.registry = reinterpret_cast<wl_registry *>(
        client.marshalFlags(proxy(wrapped), WL_DISPLAY_GET_REGISTRY, client.registryInterface,
                            client.version(proxy(wrapped)), 0, nullptr));
    std::vector<Output> result;
    if (listing.registry) {
        listen(client, listing.registry, registryListener, &listing);
        // The first round trip brings the globals, the second the outputs' descriptions.
        if (client.roundtripQueue(display, queue) >= 0 &&
            client.roundtripQueue(display, queue) >= 0) {
            for (const auto &bound : listing.bound) {
                // An output still being set up has no mode yet; no window opens there.
                if (bound->output.mode.isValid())
                    result.push_back(bound->output);
            }
        }
        for (const auto &bound : listing.bound) {
            const uint32_t version = client.version(proxy(bound->proxy));
            if (version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
                client.marshalFlags(proxy(bound->proxy), WL_OUTPUT_RELEASE, nullptr, version,
                                    WL_MARSHAL_FLAG_DESTROY);
            else
                client.destroyProxy(proxy(bound->proxy));
        }
        client.destroyProxy(proxy(listing.registry));
    }
    client.destroyWrapper(wrapped);
    client.destroyQueue(queue);
    return result;
}

} // namespace platform::wayland
