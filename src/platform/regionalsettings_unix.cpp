#include "platform/regionalsettings.h"

namespace platform {

// A process here keeps the locale it was started with, so there is no change to follow.
void followRegionalSettings(QApplication &) {}

} // namespace platform
