#include "platform/desktop.h"

namespace platform {

// A Windows session always has its desktop.
QString Desktop::missing(int, char **)
{
    return {};
}

} // namespace platform
