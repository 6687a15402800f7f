#pragma once

#include "platform/heldinput.h"

#include <exception>

class QObject;
class QString;
class QWidget;

namespace platform {

// The report for an error that escaped an event handler: the user either
// carries on with everything as it stood or ends the program at once.
class ErrorReport {
public:
    enum class Choice { Continue, Abort };

    // Over the window OVER belongs to, as MessageDialog shows its boxes.
    static Choice show(const QString &message, QWidget *over = nullptr);
    // Shows the report over the window of ORIGIN (when that is a widget) and ends the program if
    // the user chose to.
    static void handle(const std::exception &error, const QObject *origin = nullptr);

    // Wraps a handler so that its errors are reported where it returns.
    // Qt's own frames are not built to be unwound by an exception, so an
    // error must not travel through them to the application object. Input
    // held while the handler waited is handled after it.
    template <typename Object> static auto guard(Object *object, void (Object::*handler)())
    {
        return [object, handler] {
            const HeldInput::RunningHandler running;
            try {
                (object->*handler)();
            } catch (const std::exception &error) {
                handle(error, object);
            }
        };
    }
};

} // namespace platform
