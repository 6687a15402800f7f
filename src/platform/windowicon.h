#pragma once

class QIcon;

namespace platform {

// The window icon in the sizes title bars and task bars show, built from raw RGBA pixels that
// the program carries as resources (:/bmi-N.rgba): a PNG would load the image plugins and
// decode 256 pixels square before the window appears, which costs more than building the
// window's layout. Qt scales the nearest size for other uses.
QIcon windowIcon();

} // namespace platform
