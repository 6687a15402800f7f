// Feedback latency as a user meets it on an X server: presses keys and buttons through XTEST and
// takes the time of the first DAMAGE report on the window that follows, for the window titled
// "Raza ZAZ" (the program, or bench_bare --stay). With --tone it also gives a refused height and
// listens to the sound server's monitor for the tone; the time the recording path itself adds is
// measured with --reference, from a tone this program hands to the server.
//
// Usage: bench_latency [--rounds N] [--tone] [--reference N] [--source NAME]
//   One line per measurement: "LATENCY kind use ms", use "first" (the first round after a
//   start) or "steady"; tone lines "TONE onset_ms length_ms box_after_end_ms gaps" and
//   reference lines "REFERENCE delay_ms length_ms".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <time.h>

namespace {

constexpr int rate = 48000;
// A tone sample is louder than this (the tones are at half of full scale); the silence of a
// null sink's monitor is far below.
constexpr int loud = 2000;
// This much quiet ends a tone; a shorter quiet inside one is a gap.
constexpr double endQuietMs = 20;
constexpr double gapQuietMs = 2;
constexpr double settleMs = 2500;

// The controls' middles in client pixels, as resources/u_bmi.ui places them; the bare window
// has the same layout. The buttons size themselves to their captions, so they are hit near
// their left edges.
constexpr int heightBox[] = {165 + 24, 126 + 11};
constexpr int calculateButton[] = {40 + 20, 296 + 12};
constexpr int eraseButton[] = {184 + 20, 296 + 12};

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "bench_latency: %s\n", what);
    std::exit(1);
}

// ------------------------------------------------------------------------------------------
// Listening: the sink's monitor, read in 1 ms pieces, each sample timed by when its piece came.

struct Tone {
    double onset = 0;
    double end = 0;
    int gaps = 0;
};

class Listener {
public:
    explicit Listener(const char *source)
    {
        const pa_sample_spec format{PA_SAMPLE_S16LE, rate, 1};
        pa_buffer_attr attributes{};
        attributes.maxlength = uint32_t(-1);
        attributes.fragsize = rate / 1000 * 2;
        int error = 0;
        m_in = pa_simple_new(nullptr, "bench_latency", PA_STREAM_RECORD, source, "listener", &format,
                             nullptr, &attributes, &error);
        if (!m_in)
            die(pa_strerror(error));
        m_thread = std::thread([this] { run(); });
    }

    ~Listener()
    {
        m_done = true;
        m_thread.join();
        pa_simple_free(m_in);
    }

    // The tones heard since the last call.
    std::vector<Tone> take()
    {
        const std::lock_guard lock(m_mutex);
        std::vector<Tone> tones;
        tones.swap(m_tones);
        return tones;
    }

    // Waits up to TIMEOUT ms for a whole tone.
    std::optional<Tone> next(double timeoutMs)
    {
        const double until = now() + timeoutMs;
        while (now() < until) {
            {
                const std::lock_guard lock(m_mutex);
                if (!m_tones.empty()) {
                    const Tone tone = m_tones.front();
                    m_tones.erase(m_tones.begin());
                    return tone;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }

private:
    // Samples are counted, and their count is turned into time by the earliest any piece has
    // come: a piece that comes late (the reader was not scheduled) does not move the tones.
    void run()
    {
        int16_t piece[rate / 1000];
        const int count = int(std::size(piece));
        const int64_t gap = int64_t(gapQuietMs * rate / 1000);
        const int64_t quietEnd = int64_t(endQuietMs * rate / 1000);
        int64_t index = 0;
        double offset = 1e300;
        bool inTone = false;
        int64_t first = 0;
        int64_t lastLoud = 0;
        int gaps = 0;
        int error = 0;
        // A fresh monitor delivers nothing for a while, then what the sink rendered meanwhile
        // all at once: counting starts once that is over.
        const double settled = now() + settleMs;
        while (!m_done && now() < settled) {
            if (pa_simple_read(m_in, piece, sizeof piece, &error) < 0)
                die(pa_strerror(error));
        }
        m_settled = true;
        while (!m_done) {
            if (pa_simple_read(m_in, piece, sizeof piece, &error) < 0)
                die(pa_strerror(error));
            index += count;
            offset = std::min(offset, now() - double(index) * 1e3 / rate);
            for (int i = 0; i < count; ++i) {
                const int64_t n = index - count + i;
                if (std::abs(int(piece[i])) > loud) {
                    if (!inTone) {
                        inTone = true;
                        first = n;
                        gaps = 0;
                    } else if (n - lastLoud > gap) {
                        ++gaps;
                    }
                    lastLoud = n;
                } else if (inTone && n - lastLoud > quietEnd) {
                    inTone = false;
                    const std::lock_guard lock(m_mutex);
                    m_tones.push_back(Tone{double(first) * 1e3 / rate + offset,
                                           double(lastLoud + 1) * 1e3 / rate + offset, gaps});
                }
            }
        }
    }

    pa_simple *m_in = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_done{false};

public:
    std::atomic<bool> m_settled{false};

private:
    std::mutex m_mutex;
    std::vector<Tone> m_tones;
};

// Hands a 250 ms tone to the server as the program does, in one piece, and times the hand-over.
double playReference()
{
    const pa_sample_spec format{PA_SAMPLE_S16LE, rate, 1};
    std::vector<int16_t> wave(rate / 4);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = int16_t(16384 * std::sin(2 * M_PI * 1000 * double(i) / rate));
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(wave.size() * 2);
    attributes.prebuf = attributes.tlength;
    attributes.minreq = uint32_t(-1);
    int error = 0;
    pa_simple *out = pa_simple_new(nullptr, "bench_latency", PA_STREAM_PLAYBACK, nullptr,
                                   "reference", &format, nullptr, &attributes, &error);
    if (!out)
        die(pa_strerror(error));
    const double handed = now();
    if (pa_simple_write(out, wave.data(), wave.size() * 2, &error) < 0 ||
        pa_simple_drain(out, &error) < 0)
        die(pa_strerror(error));
    pa_simple_free(out);
    return handed;
}

// ------------------------------------------------------------------------------------------
// The X side

class Driver {
public:
    Driver()
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            die("no X display");
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(m_display, &event, &error, &major, &minor))
            die("the X server has no XTEST");
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &error))
            die("the X server has no DAMAGE");
        m_root = DefaultRootWindow(m_display);
        // A window gone before its damage was taken back (a closed message box) is no fault.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        XSelectInput(m_display, m_root, SubstructureNotifyMask);
    }

    ~Driver() { XCloseDisplay(m_display); }

    // Waits for the window titled TITLE and watches it for damage.
    void findMain(const char *title)
    {
        const double until = now() + 30000;
        while (!(m_main = find(m_root, title))) {
            if (now() > until)
                die("the window did not appear");
            usleep(20000);
        }
        XSelectInput(m_display, m_main, StructureNotifyMask | FocusChangeMask);
        XDamageCreate(m_display, m_main, XDamageReportNonEmpty);
        // Painted and left alone for a moment: the start is over.
        m_step = "the window was not drawn";
        waitDamage(m_main, 10000);
        waitQuiet(300, 5000);
        focusMain();
    }

    // The keys go to the main window, as a desktop gives it them, window manager or none.
    void focusMain()
    {
        XSetInputFocus(m_display, m_main, RevertToPointerRoot, CurrentTime);
        Window focus = 0;
        int revert = 0;
        const double until = now() + 5000;
        do {
            usleep(5000);
            XGetInputFocus(m_display, &focus, &revert);
        } while (focus != m_main && now() < until);
        waitQuiet(100, 2000);
    }

    // The first damage to the main window after the action, in ms.
    double keyToPixels(KeySym key)
    {
        m_step = "no damage after a key";
        waitQuiet(40, 2000);
        const KeyCode code = XKeysymToKeycode(m_display, key);
        const double pressed = now();
        XTestFakeKeyEvent(m_display, code, True, 0);
        XFlush(m_display);
        const double drawn = waitDamage(m_main, 10000);
        XTestFakeKeyEvent(m_display, code, False, 0);
        XFlush(m_display);
        return drawn - pressed;
    }

    void key(KeySym key, unsigned modifier = 0)
    {
        m_step = "no quiet after a key";
        const KeyCode mod = modifier ? XKeysymToKeycode(m_display, modifier) : 0;
        if (mod)
            XTestFakeKeyEvent(m_display, mod, True, 0);
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, 0);
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), False, 0);
        if (mod)
            XTestFakeKeyEvent(m_display, mod, False, 0);
        XFlush(m_display);
        waitQuiet(30, 2000);
    }

    void type(const char *text)
    {
        for (const char *c = text; *c; ++c)
            key(*c == ',' ? XK_comma : KeySym(*c));
    }

    // Presses at client point X,Y and returns the time of the release.
    double click(const int *at)
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, m_main, m_root, at[0], at[1], &x, &y, &child);
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, 0);
        XFlush(m_display);
        waitQuiet(40, 2000);
        XTestFakeButtonEvent(m_display, 1, True, 0);
        XFlush(m_display);
        waitQuiet(40, 2000);
        const double released = now();
        XTestFakeButtonEvent(m_display, 1, False, 0);
        XFlush(m_display);
        return released;
    }

    double clickToPixels(const int *at)
    {
        m_step = "no damage after a click";
        const double released = click(at);
        return waitDamage(m_main, 10000) - released;
    }

    // After a click that refuses an entry: when the message box was first drawn.
    double boxDrawn(double timeoutMs)
    {
        const double until = now() + timeoutMs;
        while (now() < until) {
            XEvent event;
            if (!next(event, until))
                break;
            if (event.type == CreateNotify) {
                XDamageCreate(m_display, event.xcreatewindow.window, XDamageReportNonEmpty);
            } else if (event.type == m_damageEvent + XDamageNotify) {
                const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
                XDamageSubtract(m_display, damage.damage, None, None);
                if (damage.drawable != m_main && named(damage.drawable, "BMI")) {
                    m_box = damage.drawable;
                    XSelectInput(m_display, m_box, StructureNotifyMask);
                    return m_seen;
                }
            }
        }
        // Not seen drawn (its window came before it was watched): closed all the same.
        if (!(m_box = find(m_root, "BMI")))
            die("no message box");
        XSelectInput(m_display, m_box, StructureNotifyMask);
        return -1;
    }

    // Return on the message box, and back to the main window.
    void closeBox()
    {
        XSetInputFocus(m_display, m_box, RevertToPointerRoot, CurrentTime);
        XSync(m_display, False);
        usleep(20000);
        key(XK_Return);
        const double until = now() + 5000;
        XEvent event;
        while (next(event, until)) {
            if ((event.type == UnmapNotify && event.xunmap.window == m_box) ||
                (event.type == DestroyNotify && event.xdestroywindow.window == m_box))
                break;
            if (event.type == m_damageEvent + XDamageNotify)
                XDamageSubtract(m_display,
                                reinterpret_cast<const XDamageNotifyEvent &>(event).damage, None,
                                None);
        }
        focusMain();
    }

    void close()
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_main;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, m_main, False, NoEventMask, &event);
        XFlush(m_display);
    }

private:
    bool named(Window window, const char *title)
    {
        char *name = nullptr;
        const bool same = XFetchName(m_display, window, &name) && name && !std::strcmp(name, title);
        XFree(name);
        return same;
    }

    Window find(Window under, const char *title)
    {
        XWindowAttributes attributes;
        if (under != m_root && named(under, title) &&
            XGetWindowAttributes(m_display, under, &attributes) &&
            attributes.map_state == IsViewable)
            return under;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, under, &root, &parent, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i)
            found = find(children[i], title);
        XFree(children);
        return found;
    }

    // The next event before UNTIL; m_seen is when it came.
    bool next(XEvent &event, double until)
    {
        while (!XPending(m_display)) {
            const double left = until - now();
            if (left <= 0)
                return false;
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            poll(&fd, 1, int(std::ceil(left)));
        }
        XNextEvent(m_display, &event);
        m_seen = now();
        return true;
    }

    double waitDamage(Drawable drawable, double timeoutMs)
    {
        const double until = now() + timeoutMs;
        XEvent event;
        while (next(event, until)) {
            if (event.type == CreateNotify)
                XDamageCreate(m_display, event.xcreatewindow.window, XDamageReportNonEmpty);
            if (event.type != m_damageEvent + XDamageNotify)
                continue;
            const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
            XDamageSubtract(m_display, damage.damage, None, None);
            if (damage.drawable == drawable)
                return m_seen;
        }
        die(m_step);
    }

    // Until nothing has been drawn for QUIET ms (at most TIMEOUT ms).
    void waitQuiet(double quietMs, double timeoutMs)
    {
        XSync(m_display, False);
        const double until = now() + timeoutMs;
        double quietUntil = now() + quietMs;
        XEvent event;
        while (now() < until && next(event, std::min(until, quietUntil))) {
            if (event.type == CreateNotify)
                XDamageCreate(m_display, event.xcreatewindow.window, XDamageReportNonEmpty);
            if (event.type == m_damageEvent + XDamageNotify) {
                XDamageSubtract(m_display,
                                reinterpret_cast<const XDamageNotifyEvent &>(event).damage, None,
                                None);
                quietUntil = now() + quietMs;
            }
        }
    }

    Display *m_display;
    Window m_root = 0;
    Window m_main = 0;
    Window m_box = 0;
    int m_damageEvent = 0;
    double m_seen = 0;

public:
    // What is being waited for, for the message when it does not come.
    const char *m_step = "no damage";
};

void report(const char *kind, int round, double ms)
{
    std::printf("LATENCY %s %s %.3f\n", kind, round == 0 ? "first" : "steady", ms);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    int rounds = 5;
    int references = 0;
    bool tone = false;
    const char *source = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--reference") && i + 1 < argc)
            references = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--source") && i + 1 < argc)
            source = argv[++i];
        else if (!std::strcmp(argv[i], "--tone"))
            tone = true;
        else
            die("usage: bench_latency [--rounds N] [--tone] [--reference N] [--source NAME]");
    }

    std::optional<Listener> listener;
    if (tone || references > 0) {
        listener.emplace(source);
        while (!listener->m_settled)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int i = 0; i < references; ++i) {
        const double handed = playReference();
        const std::optional<Tone> heard = listener->next(10000);
        if (!heard)
            die("the reference tone was not heard");
        std::printf("REFERENCE %.3f %.3f %d\n", heard->onset - handed, heard->end - heard->onset,
                    heard->gaps);
        std::fflush(stdout);
    }
    if (rounds == 0)
        return 0;

    Driver x;
    x.findMain("Raza ZAZ");
    for (int round = 0; round < rounds; ++round) {
        // The weight box has the focus after the start, with its text selected; later the
        // height box is clicked and Shift+Tab leads back, selecting it again.
        if (round > 0) {
            x.click(heightBox);
            x.key(XK_Tab, XK_Shift_L);
        }
        report("key", round, x.keyToPixels(XK_8));
        report("key", round, x.keyToPixels(XK_0));
        x.type(",");
        report("key", round, x.keyToPixels(XK_0));
        x.key(XK_Tab);
        x.type("180");
        x.key(XK_Tab);
        x.type("30");
        x.key(XK_Tab);
        x.type("m");
        report("calculate", round, x.clickToPixels(calculateButton));
        report("erase", round, x.clickToPixels(eraseButton));
        if (!tone)
            continue;
        // A refused height: the tone, then the message box.
        x.click(heightBox);
        x.key(XK_Tab, XK_Shift_L);
        x.type("80,0");
        x.key(XK_Tab);
        x.type("99");
        // Erase cleared them; the age's check would fail on an empty box after the height's.
        x.key(XK_Tab);
        x.type("30");
        x.key(XK_Tab);
        x.type("m");
        listener->take();
        const double released = x.click(calculateButton);
        const double drawn = x.boxDrawn(15000);
        const std::optional<Tone> heard = listener->next(10000);
        // A tone that never came, or a box not seen drawn, is counted, not waited for.
        if (drawn < 0)
            std::printf("NOBOX %s\n", round == 0 ? "first" : "steady");
        else if (!heard)
            std::printf("MISSING %s\n", round == 0 ? "first" : "steady");
        else
            std::printf("TONE %s %.3f %.3f %.3f %d\n", round == 0 ? "first" : "steady",
                        heard->onset - released, heard->end - heard->onset, drawn - heard->end,
                        heard->gaps);
        std::fflush(stdout);
        x.closeBox();
    }
    x.close();
    return 0;
}
