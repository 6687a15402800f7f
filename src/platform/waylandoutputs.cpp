#include "platform/waylandoutputs.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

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

// One wl_output bound on our queue, with what its events have told so far.
struct Bound {
    wl_output *proxy = nullptr;
    Output output;
};

struct Listing {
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
    if (std::strcmp(interface, wl_output_interface.name) != 0 || version < 2)
        return;
    auto *listing = static_cast<Listing *>(data);
    auto bound = std::make_unique<Bound>();
    // Version 2 ends each description with done; 3 can release the output again.
    const uint32_t wanted = std::min<uint32_t>(version, 3);
    bound->proxy =
        static_cast<wl_output *>(wl_registry_bind(registry, id, &wl_output_interface, wanted));
    if (!bound->proxy)
        return;
    wl_output_add_listener(bound->proxy, &outputListener, bound.get());
    listing->bound.push_back(std::move(bound));
}

void onGlobalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

wl_display *qtDisplay()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native)
        return nullptr;
    return static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
}

} // namespace

std::vector<Output> outputs()
{
    wl_display *display = qtDisplay();
    if (!display)
        return {};
    // Our own queue, reached through a wrapper of the display: Qt's listeners and its event
    // thread never see these objects, and ours never see Qt's.
    wl_event_queue *queue = wl_display_create_queue(display);
    if (!queue)
        return {};
    auto *wrapped = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    if (!wrapped) {
        wl_event_queue_destroy(queue);
        return {};
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapped), queue);

    Listing listing;
    listing.registry = wl_display_get_registry(wrapped);
    std::vector<Output> result;
    if (listing.registry) {
        wl_registry_add_listener(listing.registry, &registryListener, &listing);
        // The first round trip brings the globals, the second the outputs' descriptions.
        if (wl_display_roundtrip_queue(display, queue) >= 0 &&
            wl_display_roundtrip_queue(display, queue) >= 0) {
            for (const auto &bound : listing.bound) {
                // An output still being set up has no mode yet; no window opens there.
                if (bound->output.mode.isValid())
                    result.push_back(bound->output);
            }
        }
        for (const auto &bound : listing.bound) {
            if (wl_output_get_version(bound->proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
                wl_output_release(bound->proxy);
            else
                wl_output_destroy(bound->proxy);
        }
        wl_registry_destroy(listing.registry);
    }
    wl_proxy_wrapper_destroy(wrapped);
    wl_event_queue_destroy(queue);
    return result;
}

} // namespace platform::wayland
