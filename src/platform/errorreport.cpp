#include "platform/errorreport.h"

#include "platform/noticebox.h"
#include "platform/shutdownflag.h"
#include "platform/toolkittexts.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>

#include <cstdlib>

namespace platform {

namespace {

// %1 and %2 are the buttons' captions, as Qt shows them in the same language.
const char *const EnglishAdvice =
    "Press %1 to continue; the program keeps everything as it stood.\n"
    "Press %2 to end the program now.";
const char *const GermanAdvice =
    "Drücke %1, um weiterzumachen; das Programm behält alles, wie es war.\n"
    "Drücke %2, um das Programm sofort zu beenden.";

QString caption(const QMessageBox &box, QMessageBox::StandardButton which)
{
    QString text = box.button(which)->text();
    // The mnemonic marker is not part of the name the user reads.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

QString advice(const QMessageBox &box)
{
    const bool german = ToolkitTexts::locale().language() == QLocale::German;
    return QString::fromUtf8(german ? GermanAdvice : EnglishAdvice)
        .arg(caption(box, QMessageBox::Ok), caption(box, QMessageBox::Abort));
}

} // namespace

ErrorReport::Choice ErrorReport::show(const QString &message, QWidget *over)
{
    NoticeBox box(QStringLiteral("ErrorReport"), over);
    box.setIcon(QMessageBox::Critical);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Abort);
    box.setText(message + QLatin1String(".\n\n") + advice(box));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Abort ? Choice::Abort : Choice::Continue;
}

void ErrorReport::handle(const std::exception &error, const QObject *origin)
{
    // Once the main window is closed there is nothing left to continue.
    if (ShutdownFlag::isSet())
        return;
    const auto *widget = qobject_cast<const QWidget *>(origin);
    QWidget *over = widget ? widget->window() : QApplication::activeWindow();
    if (show(QString::fromUtf8(error.what()), over) == Choice::Abort)
        std::_Exit(EXIT_FAILURE); // "at once": nothing is saved at the end anyway
}

} // namespace platform
