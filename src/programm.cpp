#include "programm.h"

#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/tonedevice.h"
#include "platform/windowicon.h"
#include "u_bmi.h"
#include "u_start.h"

int Programm_Ausfuehren(int argc, char *argv[],
                        const std::function<void(TF_RazaZAZ &)> &vorDemZeigen)
{
    // Without a display Qt would abort with advice to reinstall the program.
    if (!platform::Desktop::found(argc, argv))
        return 1;

    // The title of the running program and of its message boxes. Not the
    // display name: Qt would append that to every window caption.
    QCoreApplication::setApplicationName(QStringLiteral("BMI"));
    // Lets Wayland compositors match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.bmi"));
    // Layouts are designed at 96 dpi; Qt scales them to the screen's density
    // without rounding the factor to whole numbers.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    platform::Application app(argc, argv);
    QApplication::setWindowIcon(platform::windowIcon());

    if (!Programm_Start())
        return platform::Application::finish(0);

    TF_RazaZAZ F_RazaZAZ;
    platform::ToneDevice::prepareAfterFirstPaint(&F_RazaZAZ);
    if (vorDemZeigen)
        vorDemZeigen(F_RazaZAZ);
    F_RazaZAZ.show();
    return platform::Application::finish(app.exec());
}
