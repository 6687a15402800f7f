/*
 * Keeps a process-wide flag whose rise is signalled once until a reset.
 */
#include "platform/shutdownflag.h"

#include "platform/processstate.h"

namespace platform {

namespace {

bool flagSet = false;
const ProcessState::Registration freshFlag{[] {
    flagSet = false;
}};

} // namespace

ShutdownFlag &ShutdownFlag::instance()
{
    static ShutdownFlag flag;
    return flag;
}

bool ShutdownFlag::isSet()
{
    return flagSet;
}

void ShutdownFlag::set()
{
    if (flagSet)
        return;
    // Raised before the signal, so slots already see it set.
    flagSet = true;
    emit instance().raised();
}

} // namespace platform
