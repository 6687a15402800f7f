#pragma once

class QString;

namespace platform {

// The report for an error that escaped an event handler: the user either
// carries on with everything as it stood or ends the program.
class ErrorReport {
public:
    enum class Choice { Continue, Abort };

    static Choice show(const QString &message);
};

} // namespace platform
