/*
 * Turns the platform's own desktop check into a yes or no for start-up.
 */
#include "platform/desktop.h"

#include <cstdio>

namespace platform {

bool Desktop::found(int argc, char **argv)
{
    const QString line = missing(argc, argv);
    if (line.isEmpty())
        return true;
    // qPrintable's temporary bytes last until this call returns.
    std::fprintf(stderr, "%s\n", qPrintable(line));
    return false;
}

} // namespace platform
