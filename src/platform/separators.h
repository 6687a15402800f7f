#pragma once

#include <QChar>

class QLocale;

namespace platform {

struct Separators {
    QChar decimal{u'.'};
    QChar thousands{u','};

    static Separators fromLocale(const QLocale &locale);

    // Process-wide choice; starts from the system locale on first use.
    static const Separators &current();
    static void setCurrent(const Separators &separators);

    friend bool operator==(const Separators &, const Separators &) = default;
};

} // namespace platform
