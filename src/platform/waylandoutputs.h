#pragma once

#include <QSize>

#include <optional>
#include <vector>

namespace platform::wayland {

// What the compositor tells of one output through wl_output. Qt 6.4 shows only the logical
// size, the mode divided by the output's scale, which at 150 % is not even a whole number of
// pixels; the physical pixels are the current mode, turned by the output's transform.
struct Output {
    QSize mode;        // the current mode, as the panel is built (unturned)
    int transform = 0; // WL_OUTPUT_TRANSFORM_*: 0 normal, 1 90°, 2 180°, 3 270°, 4–7 flipped
};

// The mode as the screen shows it: width and height swap for a quarter turn, flipped or not.
QSize shownSize(const Output &output);

// Wayland has no primary screen, and the compositor, not the program, chooses the output a
// window opens on, which is not known before a window exists. So the output that counts is
// the first (in the compositor's order, which is Qt's) that shows at least NEEDED pixels, and
// the first of all when none does. Its shown size; none without outputs.
std::optional<QSize> countedSize(const std::vector<Output> &outputs, const QSize &needed);

// Asks the compositor Qt is connected to for its outputs, on an event queue of our own so that
// Qt's own handling of the display is left alone. For a caller that knows Qt runs on Wayland;
// elsewhere Qt hands out no Wayland display and the answer is empty.
std::vector<Output> outputs();

} // namespace platform::wayland
