#include "platform/desktop.h"
#include "platformhelpers.h"

#include <QFile>

#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A server socket that accepts no one but is there to connect to, as a compositor's or an X
// server's is.
class Listener {
public:
    Listener() = default;
    ~Listener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    // A local socket at PATH or, with ABSTRACT, by that name in the abstract namespace.
    bool listenLocal(const QByteArray &path, bool abstract)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t start = abstract ? 1 : 0;
        std::memcpy(address.sun_path + start, path.constData(), std::size_t(path.size()));
        return listenOn(AF_UNIX, reinterpret_cast<const sockaddr *>(&address),
                        socklen_t(offsetof(sockaddr_un, sun_path) + start + path.size()));
    }
    bool listenTcp(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return listenOn(AF_INET, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    }

private:
    bool listenOn(int family, const sockaddr *address, socklen_t length)
    {
        m_fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && ::bind(m_fd, address, length) == 0 && ::listen(m_fd, 64) == 0)
            return true;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    }

    int m_fd = -1;
};

// The first X display number from FROM on whose local socket nothing listens: no file, and
// the abstract name free (bound here for a moment to find out).
int freeLocalDisplay(int from)
{
    for (int n = from;; ++n) {
        const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(n);
        if (QFile::exists(QString::fromLatin1(socket)))
            continue;
        Listener probe;
        if (probe.listenLocal(socket, true))
            return n;
    }
}

} // namespace

class TestDesktop : public TestFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void lookedFor_data();
    void lookedFor();

private:
    QTemporaryDir m_runtime;
    Listener m_compositor;
    Listener m_localX;
    Listener m_tcpX;
    int m_localNumber = 0;
    int m_tcpNumber = 0;
    int m_deadNumber = 0;
};

// A compositor's socket in a runtime folder of the test's own, an X server's local socket and
// one on TCP, each under a display number no one else uses, and a number with nothing at all.
void TestDesktop::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    QVERIFY(
        m_compositor.listenLocal(QFile::encodeName(m_runtime.filePath(u"wayland-test"_s)), false));
    m_localNumber = freeLocalDisplay(1900);
    QVERIFY(m_localX.listenLocal("/tmp/.X11-unix/X" + QByteArray::number(m_localNumber), true));
    m_deadNumber = freeLocalDisplay(m_localNumber + 1);
    for (m_tcpNumber = 1900; !m_tcpX.listenTcp(6000 + m_tcpNumber); ++m_tcpNumber)
        QVERIFY2(m_tcpNumber < 2900, "no free TCP port for an X display");
}

void TestDesktop::lookedFor_data()
{
    // The variables as a row sets them ("NAME" alone unsets one) and the arguments; %R stands
    // for the runtime folder, %L, %T and %D for the display numbers of the local X server, the
    // TCP one and the one with nothing. The line expected, empty where a desktop is found.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    const QString none = u"BMI needs a graphical desktop, and none answered: "_s;
    const QStringList unset{u"QT_QPA_PLATFORM"_s, u"WAYLAND_DISPLAY"_s, u"DISPLAY"_s};

    QTest::newRow("nothing set")
        << unset << QStringList()
        << none + u"no Wayland compositor at %R/wayland-0 (WAYLAND_DISPLAY is not set) and no X "
                  "server (DISPLAY is not set)."_s;
    QTest::newRow("both empty")
        << unset + QStringList{u"WAYLAND_DISPLAY="_s, u"DISPLAY="_s} << QStringList()
        << none + u"no Wayland compositor at %R/ (WAYLAND_DISPLAY is empty) and no X server "
                  "(DISPLAY is empty)."_s;
    QTest::newRow("both naming nothing")
        << unset + QStringList{u"WAYLAND_DISPLAY=wayland-none"_s, u"DISPLAY=:%D"_s} << QStringList()
        << none + u"no Wayland compositor at %R/wayland-none (WAYLAND_DISPLAY=wayland-none) and "
                  "no X server at DISPLAY=:%D."_s;
    QTest::newRow("no runtime folder")
        << unset + QStringList{u"XDG_RUNTIME_DIR"_s, u"WAYLAND_DISPLAY=wayland-test"_s}
        << QStringList()
        << none + u"no Wayland compositor (WAYLAND_DISPLAY=wayland-test, XDG_RUNTIME_DIR is not "
                  "set) and no X server (DISPLAY is not set)."_s;
    QTest::newRow("X display without a number")
        << unset + QStringList{u"DISPLAY=%T"_s} << QStringList{u"-platform"_s, u"xcb"_s}
        << none + u"no X server (DISPLAY=%T)."_s;

    QTest::newRow("compositor by name")
        << unset + QStringList{u"WAYLAND_DISPLAY=wayland-test"_s} << QStringList() << QString();
    QTest::newRow("compositor by path, no runtime folder")
        << unset + QStringList{u"XDG_RUNTIME_DIR"_s, u"WAYLAND_DISPLAY=%R/wayland-test"_s}
        << QStringList() << QString();
    QTest::newRow("connection handed over")
        << unset + QStringList{u"WAYLAND_SOCKET=3"_s} << QStringList() << QString();
    QTest::newRow("no compositor, an X server")
        << unset + QStringList{u"WAYLAND_DISPLAY=wayland-none"_s, u"DISPLAY=:%L"_s} << QStringList()
        << QString();
    QTest::newRow("X server with screen number")
        << unset + QStringList{u"DISPLAY=:%L.0"_s} << QStringList() << QString();
    QTest::newRow("X server as unix")
        << unset + QStringList{u"DISPLAY=unix:%L"_s} << QStringList() << QString();
    QTest::newRow("X server on TCP")
        << unset + QStringList{u"DISPLAY=localhost:%T.0"_s} << QStringList() << QString();

    // Only the platform named is looked for.
    QTest::newRow("xcb named, only a compositor")
        << unset + QStringList{u"QT_QPA_PLATFORM=xcb"_s, u"WAYLAND_DISPLAY=wayland-test"_s,
                               u"DISPLAY=:%D"_s}
        << QStringList() << none + u"no X server at DISPLAY=:%D."_s;
    QTest::newRow("wayland named, only an X server")
        << unset + QStringList{u"QT_QPA_PLATFORM=wayland"_s, u"DISPLAY=:%L"_s} << QStringList()
        << none + u"no Wayland compositor at %R/wayland-0 (WAYLAND_DISPLAY is not set)."_s;
    QTest::newRow("both named, an X server")
        << unset + QStringList{u"QT_QPA_PLATFORM=wayland;xcb"_s, u"DISPLAY=:%L"_s} << QStringList()
        << QString();
    QTest::newRow("offscreen, nothing")
        << unset + QStringList{u"QT_QPA_PLATFORM=offscreen"_s} << QStringList() << QString();
    QTest::newRow("offscreen with options, nothing")
        << unset + QStringList{u"QT_QPA_PLATFORM=offscreen:configfile=/none"_s} << QStringList()
        << QString();
    QTest::newRow("argument over the variable")
        << unset + QStringList{u"QT_QPA_PLATFORM=xcb"_s}
        << QStringList{u"--platform"_s, u"offscreen"_s} << QString();
    QTest::newRow("argument xcb over offscreen")
        << unset + QStringList{u"QT_QPA_PLATFORM=offscreen"_s, u"DISPLAY=:%D"_s}
        << QStringList{u"-platform"_s, u"xcb"_s} << none + u"no X server at DISPLAY=:%D."_s;
}

void TestDesktop::lookedFor()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);

    const auto fill = [this](QString text) {
        return text.replace(u"%R"_s, m_runtime.path())
            .replace(u"%L"_s, QString::number(m_localNumber))
            .replace(u"%T"_s, QString::number(m_tcpNumber))
            .replace(u"%D"_s, QString::number(m_deadNumber));
    };
    QStringList settings{u"XDG_RUNTIME_DIR="_s + m_runtime.path(), u"WAYLAND_SOCKET"_s};
    for (const QString &setting : environment)
        settings << fill(setting);
    const ScopedEnvironment scoped(settings);

    QList<QByteArray> words{"bmi"};
    for (const QString &argument : arguments)
        words << argument.toUtf8();
    QList<char *> argv;
    for (QByteArray &word : words)
        argv << word.data();

    QCOMPARE(platform::Desktop::missing(int(argv.size()), argv.data()), fill(expected));
}

BMI_TEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
