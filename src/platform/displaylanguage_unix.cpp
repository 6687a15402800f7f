#include "platform/displaylanguage.h"

namespace platform {

// As gettext looks for a program's messages: the preference list in LANGUAGE first, then the
// first locale variable that is set for messages.
QStringList displayLanguages()
{
    const QStringList preferred = qEnvironmentVariable("LANGUAGE").split(u':', Qt::SkipEmptyParts);
    if (!preferred.isEmpty())
        return preferred;
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString locale = qEnvironmentVariable(variable);
        if (!locale.isEmpty())
            return {locale};
    }
    return {};
}

} // namespace platform
