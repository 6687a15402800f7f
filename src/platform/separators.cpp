/*
 * Keeps one process-wide pair of separators, filled from the system on first use, replaced by
 * setCurrent() and read afresh by a reset.
 */
#include "platform/separators.h"

#include "platform/processstate.h"

#include <QLocale>

namespace platform {

namespace {

Separators &storage()
{
    static Separators separators = Separators::ofSystem();
    return separators;
}

const ProcessState::Registration freshSeparators{[] {
    storage() = Separators::ofSystem();
}};

} // namespace

Separators Separators::fromLocale(const QLocale &locale)
{
    return fromTexts(locale.decimalPoint(), locale.groupSeparator());
}

Separators Separators::fromTexts(const QString &decimal, const QString &group)
{
    Separators result;
    // Only the first character counts; an empty text leaves the default point.
    if (!decimal.isEmpty())
        result.decimal = decimal.front();
    if (!group.isEmpty())
        result.thousands = group.front();
    else
        // Never let an empty group separator fall back onto the decimal one.
        result.thousands = result.decimal == u'.' ? QChar(u',') : QChar(u'.');
    return result;
}

// The reference is to the shared object, so a later setCurrent() shows through it.
const Separators &Separators::current()
{
    return storage();
}

void Separators::setCurrent(const Separators &separators)
{
    storage() = separators;
}

} // namespace platform
