#pragma once

#include <QObject>

namespace platform {

// Set once the main window closes or the application starts to quit. Waits
// that let events through watch it so that they end with the program.
class ShutdownFlag : public QObject {
    Q_OBJECT

public:
    static ShutdownFlag &instance();

    static bool isSet();
    static void set();

signals:
    void raised();

private:
    ShutdownFlag() = default;
};

} // namespace platform
