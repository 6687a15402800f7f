#pragma once

#include <exception>

class QString;

namespace platform {

// The report for an error that escaped an event handler: the user either
// carries on with everything as it stood or ends the program at once.
class ErrorReport {
public:
    enum class Choice { Continue, Abort };

    static Choice show(const QString &message);
    // Shows the report and ends the program if the user chose to.
    static void handle(const std::exception &error);

    // Wraps a handler so that its errors are reported where it returns.
    // Qt's own frames are not built to be unwound by an exception, so an
    // error must not travel through them to the application object.
    template <typename Object> static auto guard(Object *object, void (Object::*handler)())
    {
        return [object, handler] {
            try {
                (object->*handler)();
            } catch (const std::exception &error) {
                handle(error);
            }
        };
    }
};

} // namespace platform
