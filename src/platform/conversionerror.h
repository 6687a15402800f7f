#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// The one error type the program throws; what() carries the same text as UTF-8 so
// a catch of std::exception still shows something readable.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace platform
