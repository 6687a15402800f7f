#pragma once

#include <QChar>

class QLocale;
class QString;

namespace platform {

struct Separators {
    QChar decimal{u'.'};
    QChar thousands{u','};

    static Separators fromLocale(const QLocale &locale);
    // The user's separators as the system has them now. On Windows read afresh each time, as
    // the system locale Qt keeps does not follow a change of the regional settings.
    static Separators ofSystem();

    // Process-wide choice; starts from the system locale on first use.
    static const Separators &current();
    static void setCurrent(const Separators &separators);

private:
    static Separators fromTexts(const QString &decimal, const QString &group);

public:
    friend bool operator==(const Separators &, const Separators &) = default;
};

} // namespace platform
