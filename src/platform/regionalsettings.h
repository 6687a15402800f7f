#pragma once

class QApplication;

namespace platform {

// Keeps Separators::current() following the user's regional settings for the life of APP
// where Qt turns no change of them into a QEvent::LocaleChange, which Application handles.
void followRegionalSettings(QApplication &app);

} // namespace platform
