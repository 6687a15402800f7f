#pragma once

class QWidget;

namespace platform {

// Grows a window of designed, fixed geometry by one factor where the desktop's font needs more
// room than the design gives it, as a higher density would: the window, the place and size of
// every control and the fonts the program set in pixels, so that large text stays large and the
// window keeps its proportions. A caption's room reaches to the next control to its right and
// below it (a button keeps its own height), or to the window's margin. Call it once the texts
// are set; labels and buttons sized to their captions stay so.
class RoomForText {
public:
    // Returns the factor the window grew by; 1 where everything had room.
    static double fit(QWidget *window);
};

} // namespace platform
