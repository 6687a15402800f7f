#include "platform/desktop.h"

#include <QByteArray>
#include <QStringList>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// How long an X server on another host may take to accept the connection.
constexpr int RemoteWaitMs = 5000;
// The X server of display N listens on this TCP port plus N.
constexpr int XTcpPort = 6000;

// Whether a server accepts connections at ADDRESS. A local server whose queue is full counts:
// it is there, only busy.
bool accepts(const sockaddr *address, socklen_t length)
{
    const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool accepted = ::connect(fd, address, length) == 0 || errno == EAGAIN;
    if (!accepted && errno == EINPROGRESS) {
        pollfd connecting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        accepted = ::poll(&connecting, 1, RemoteWaitMs) == 1 &&
                   ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
    return accepted;
}

// A local socket by its path or, with ABSTRACT, by that name in Linux's abstract namespace.
bool localAccepts(const QByteArray &path, bool abstract = false)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t start = abstract ? 1 : 0;
    const auto length = std::size_t(path.size());
    if (path.isEmpty() || start + length >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + start, path.constData(), length);
    return accepts(reinterpret_cast<const sockaddr *>(&address),
                   socklen_t(offsetof(sockaddr_un, sun_path) + start + length));
}

bool tcpAccepts(const QByteArray &host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *addresses = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &addresses) !=
        0)
        return false;
    bool accepted = false;
    for (const addrinfo *each = addresses; each && !accepted; each = each->ai_next)
        accepted = accepts(each->ai_addr, each->ai_addrlen);
    ::freeaddrinfo(addresses);
    return accepted;
}

// How the variable NAME stood, for the user's line.
QString variable(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return QLatin1String(name) + u" is not set"_s;
    if (qEnvironmentVariableIsEmpty(name))
        return QLatin1String(name) + u" is empty"_s;
    return QLatin1String(name) + u'=' + qEnvironmentVariable(name);
}

// As the Wayland client library connects: to a connection handed over in WAYLAND_SOCKET, else
// to the socket that WAYLAND_DISPLAY names (wayland-0 without it), by its absolute path or in
// XDG_RUNTIME_DIR. Empty when a compositor answers, else where none did.
QString waylandMissing()
{
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return {};
    const QByteArray name =
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ? qgetenv("WAYLAND_DISPLAY") : "wayland-0";
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!name.startsWith('/') && runtime.isEmpty())
        return u"no Wayland compositor (%1, %2)"_s.arg(variable("WAYLAND_DISPLAY"),
                                                       variable("XDG_RUNTIME_DIR"));
    const QByteArray path = name.startsWith('/') ? name : runtime + '/' + name;
    if (localAccepts(path))
        return {};
    return u"no Wayland compositor at %1 (%2)"_s.arg(QString::fromLocal8Bit(path),
                                                     variable("WAYLAND_DISPLAY"));
}

// As the X client library reads DISPLAY, [protocol/][host]:number[.screen]: without a host (or
// with "unix") the local socket of that number, in the abstract namespace first; with one, the
// TCP port of that number. Empty when an X server answers, else where none did.
QString x11Missing()
{
    const QByteArray display = qgetenv("DISPLAY");
    const QString none = u"no X server (%1)"_s.arg(variable("DISPLAY"));
    QByteArray host = display;
    QByteArray protocol;
    if (const qsizetype slash = host.lastIndexOf('/'); slash >= 0) {
        protocol = host.left(slash);
        host = host.mid(slash + 1);
    }
    const qsizetype colon = host.lastIndexOf(':');
    if (colon < 0)
        return none;
    QByteArray number = host.mid(colon + 1);
    host.truncate(colon);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    bool isNumber = false;
    const int n = number.toInt(&isNumber);
    if (!isNumber || n < 0)
        return none;
    bool answered = false;
    if (protocol == "unix" || (protocol.isEmpty() && (host.isEmpty() || host == "unix"))) {
        const QByteArray socket = "/tmp/.X11-unix/X" + number;
        answered = localAccepts(socket, true) || localAccepts(socket);
    } else {
        answered = tcpAccepts(host.isEmpty() ? QByteArray("localhost") : host, XTcpPort + n);
    }
    return answered ? QString() : u"no X server at %1"_s.arg(variable("DISPLAY"));
}

} // namespace

QString Desktop::missing(int argc, char **argv)
{
    // Qt takes the last -platform argument over QT_QPA_PLATFORM; a list separated by ';' is
    // tried in order, each name with its options after ':'.
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platforms = argv[++i];
    }
    bool wayland = false;
    bool x11 = false;
    for (const QByteArray &entry : platforms.split(';')) {
        const QByteArray name = entry.split(':').constFirst().trimmed();
        if (name.startsWith("wayland"))
            wayland = true;
        else if (name == "xcb")
            x11 = true;
        else if (!name.isEmpty())
            return {}; // offscreen and the like, which need no desktop
    }
    // Without a name Qt chooses Wayland or X11 by the session.
    if (!wayland && !x11)
        wayland = x11 = true;

    // X only when Wayland has no compositor: a compositor may start its X server on the first
    // connection.
    QStringList lookedFor;
    if (wayland) {
        lookedFor << waylandMissing();
        if (lookedFor.last().isEmpty())
            return {};
    }
    if (x11) {
        lookedFor << x11Missing();
        if (lookedFor.last().isEmpty())
            return {};
    }
    return u"BMI needs a graphical desktop, and none answered: "_s + lookedFor.join(u" and "_s) +
           u'.';
}

} // namespace platform
