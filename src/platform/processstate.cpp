#include "platform/processstate.h"

#include <vector>

namespace platform {

namespace {

// Built on first use, so that registrations from any file's static initialisation find it.
std::vector<ProcessState::Reset> &resets()
{
    static std::vector<ProcessState::Reset> registered;
    return registered;
}

} // namespace

ProcessState::Registration::Registration(Reset reset)
{
    resets().push_back(reset);
}

void ProcessState::reset()
{
    for (const Reset reset : resets())
        reset();
}

} // namespace platform
