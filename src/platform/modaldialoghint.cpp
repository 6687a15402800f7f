#include "platform/modaldialoghint.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#ifdef BMI_WAYLAND
#include "platform/waylandclient.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <cstring>
#endif

namespace platform {

#ifdef BMI_WAYLAND
namespace {

using namespace wayland;

// The compositor's gtk_shell1 protocol as it is spoken on the wire: the requests and events in
// their order, which gives their numbers, with their argument signatures. Only get_gtk_surface,
// set_modal and release are sent; the events are declared so that the connection can take
// them, and nobody listens.
extern const wl_interface gtkSurfaceInterface;
const wl_interface *surfaceArguments[2] = {&gtkSurfaceInterface, nullptr};
const wl_interface *noTypes[6] = {};

const wl_message shellRequests[] = {
    {"get_gtk_surface", "no", surfaceArguments},
    {"set_startup_id", "?s", noTypes},
    {"system_bell", "?o", noTypes},
    {"notify_launch", "3s", noTypes},
};
const wl_message shellEvents[] = {{"capabilities", "u", noTypes}};
const wl_interface gtkShellInterface = {"gtk_shell1", 4, 4, shellRequests, 1, shellEvents};

const wl_message surfaceRequests[] = {
    {"set_dbus_properties", "?s?s?s?s?s?s", noTypes},
    {"set_modal", "", noTypes},
    {"unset_modal", "", noTypes},
    {"present", "u", noTypes},
    {"request_focus", "3?s", noTypes},
    {"release", "4", noTypes},
};
const wl_message surfaceEvents[] = {{"configure", "a", noTypes},
                                    {"configure_edges", "2a", noTypes}};
const wl_interface gtkSurfaceInterface = {"gtk_surface1", 4, 6, surfaceRequests, 2, surfaceEvents};

enum : uint32_t { GetGtkSurface = 0, SetModal = 1, Release = 5, ReleaseSince = 4 };

// The compositor's gtk_shell1, bound once on an event queue of our own (see waylandoutputs.cpp)
// and kept while the program runs; none where the compositor does not offer it.
struct Shell {
    Client client{};
    wl_display *display = nullptr;
    wl_event_queue *queue = nullptr;
    wl_proxy *shell = nullptr;
};

void onGlobal(void *data, wl_registry *, uint32_t id, const char *interface, uint32_t version)
{
    auto *found = static_cast<std::pair<uint32_t, uint32_t> *>(data);
    if (std::strcmp(interface, gtkShellInterface.name) == 0)
        *found = {id, version};
}

void onGlobalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

Shell *bindShell()
{
    wl_display *display = qtDisplay();
    const std::optional<Client> loaded = display ? loadedClient() : std::nullopt;
    if (!loaded)
        return nullptr;
    const Client &client = *loaded;
    wl_event_queue *queue = client.createQueue(display);
    if (!queue)
        return nullptr;
    void *wrapped = client.createWrapper(display);
    if (!wrapped) {
        client.destroyQueue(queue);
        return nullptr;
    }
    client.setQueue(proxy(wrapped), queue);
    wl_proxy *registry =
        client.marshalFlags(proxy(wrapped), WL_DISPLAY_GET_REGISTRY, client.registryInterface,
                            client.version(proxy(wrapped)), 0, nullptr);
    client.destroyWrapper(wrapped);
    std::pair<uint32_t, uint32_t> found{0, 0};
    wl_proxy *shell = nullptr;
    if (registry) {
        listen(client, registry, registryListener, &found);
        if (client.roundtripQueue(display, queue) >= 0 && found.first != 0) {
            const uint32_t wanted = std::min<uint32_t>(found.second, gtkShellInterface.version);
            shell = client.marshalFlags(registry, WL_REGISTRY_BIND, &gtkShellInterface, wanted, 0,
                                        found.first, gtkShellInterface.name, wanted, nullptr);
        }
        client.destroyProxy(registry);
    }
    if (!shell) {
        client.destroyQueue(queue);
        return nullptr;
    }
    // Lives as long as the connection, which Qt ends only as the process ends.
    return new Shell{client, display, queue, shell};
}

Shell *shell()
{
    static Shell *const bound = bindShell();
    return bound;
}

} // namespace
#endif

void ModalDialogHint::attach(QWidget *dialog)
{
#ifdef BMI_WAYLAND
    if (dialog && dialog->parentWidget() && wayland::qtDisplay())
        new ModalDialogHint(dialog);
#else
    (void)dialog;
#endif
}

ModalDialogHint::ModalDialogHint(QWidget *dialog)
    : QObject(dialog)
    , dialog(dialog)
{
    dialog->installEventFilter(this);
}

ModalDialogHint::~ModalDialogHint()
{
    forget();
}

bool ModalDialogHint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dialog) {
        // The dialog's window exists once it is shown; its surface only once Qt has shown it.
        if (event->type() == QEvent::Show && !watchingWindow && dialog->windowHandle()) {
            dialog->windowHandle()->installEventFilter(this);
            watchingWindow = true;
        } else if (event->type() == QEvent::Hide) {
            // Qt makes a new surface for each showing.
            forget();
        }
    } else if (event->type() == QEvent::Expose) {
        // The first frame follows the expose; the compositor places the window by it.
        tell(static_cast<QWindow *>(watched));
    }
    return false;
}

void ModalDialogHint::tell(QWindow *window)
{
#ifdef BMI_WAYLAND
    Shell *bound = shell();
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!bound || !native)
        return;
    void *current = native->nativeResourceForWindow("surface", window);
    if (!current || current == surface)
        return;
    forget();
    const Client &client = bound->client;
    wl_proxy *gtk = client.marshalFlags(bound->shell, GetGtkSurface, &gtkSurfaceInterface,
                                        client.version(bound->shell), 0, nullptr, current);
    if (!gtk)
        return;
    client.marshalFlags(gtk, SetModal, nullptr, client.version(gtk), 0);
    surface = current;
    gtkSurface = gtk;
    // Nothing listens to what the compositor sends on our queue; it is dropped as it comes.
    client.dispatchQueuePending(bound->display, bound->queue);
#else
    (void)window;
#endif
}

void ModalDialogHint::forget()
{
#ifdef BMI_WAYLAND
    if (gtkSurface) {
        const Client &client = shell()->client;
        wl_proxy *gtk = proxy(gtkSurface);
        const uint32_t version = client.version(gtk);
        if (version >= ReleaseSince)
            client.marshalFlags(gtk, Release, nullptr, version, WL_MARSHAL_FLAG_DESTROY);
        else
            client.destroyProxy(gtk);
    }
#endif
    surface = nullptr;
    gtkSurface = nullptr;
}

} // namespace platform
