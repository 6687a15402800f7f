/*
 * Keeps at most one translator for Qt's own texts installed in the application. Each follow()
 * drops the previous one before it looks for the next, and locale() reads the same state that
 * follow() leaves behind.
 */
#include "platform/toolkittexts.h"

#include "platform/processstate.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>
#include <optional>

namespace platform {

namespace {

struct Loaded {
    std::unique_ptr<QTranslator> translator;
    std::optional<QLocale> locale;
};

Loaded &loaded()
{
    static Loaded state;
    return state;
}

void unload()
{
    Loaded &state = loaded();
    if (state.translator) {
        QCoreApplication::removeTranslator(state.translator.get());
        state.translator.reset();
    }
    state.locale.reset();
}

const ProcessState::Registration nothingLoaded{unload};

} // namespace

void ToolkitTexts::follow(const QLocale &locale)
{
    unload();
    Loaded &state = loaded();
    // Set before the search, so locale() reports this language even when neither folder has a file
    // for it.
    state.locale = locale;

    const QString folders[] = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QCoreApplication::applicationDirPath() + QLatin1String("/translations"),
    };
    auto translator = std::make_unique<QTranslator>();
    for (const QString &folder : folders) {
        // load() also tries shorter names: for de_AT, qtbase_de_AT and then qtbase_de.
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator.get());
            state.translator = std::move(translator);
            return;
        }
    }
}

QLocale ToolkitTexts::locale()
{
    return loaded().locale.value_or(QLocale::system());
}

} // namespace platform
