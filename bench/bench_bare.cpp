// The toolkit's floor: a plain Qt window of the main window's size with the
// same kinds of widgets, captions and fonts, ended right after its first
// paint. Nothing of the program is linked. "--idle MS" measures the window
// at rest instead, as bench_startup does; "--stay" keeps it open for bench_latency, its buttons
// changing what the program's change: calculate writes a BMI and a category on the category's
// colour, erase clears the four boxes and both displays and takes the colour away.
//
// The places and sizes are those of resources/u_bmi.ui, written out here: the form names the
// platform layer's own widget classes, and building it would link them into the floor the
// program is measured against.
#include "firstpaint.h"
#include "measure.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QFont arial(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel *panel(QWidget *parent, const char *text, const QRect &place, const QFont &font,
              Qt::Alignment alignment)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(place);
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setEnabled(false);
    return label;
}

QLabel *caption(QWidget *parent, const char *text, const QPoint &place)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setFont(arial(12));
    label->move(place);
    label->adjustSize();
    return label;
}

QLineEdit *box(QWidget *parent, const QRect &place)
{
    auto *edit = new QLineEdit(parent);
    edit->setGeometry(place);
    edit->setFont(arial(12));
    return edit;
}

QPushButton *button(QWidget *parent, const char *text, const QRect &place)
{
    auto *knopf = new QPushButton(QString::fromUtf8(text), parent);
    knopf->setGeometry(place);
    return knopf;
}

// Ends as the program ends: on Wayland without Qt's teardown, in which Qt 6.4's Wayland platform
// now and then waits for ever (the bare window hung there under callgrind).
int finish(int status)
{
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    const int idleMs = argc > 2 && std::strcmp(argv[1], "--idle") == 0 ? std::atoi(argv[2]) : 0;
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;

    // Same scaling as the program, so that both lay out the same pixels.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Raza ZAZ"));
    window.setFixedSize(417, 340);

    panel(&window, "Your Body Mass Index", {8, 9, 392, 31}, arial(19, true), Qt::AlignHCenter);
    panel(&window, "To calculate your BMI the following information is needed:", {8, 47, 392, 28},
          arial(12), Qt::AlignLeft);
    caption(&window, "Your weight (kg)", {8, 92});
    caption(&window, "Your height (cm)", {8, 128});
    caption(&window, "Your age (Years)", {8, 168});
    caption(&window, "Your sex (m/f)", {8, 209});
    QLabel *result = caption(&window, "Your BMI is", {8, 256});
    result->setGeometry(8, 256, 145, 22);

    QLineEdit *weight = box(&window, {165, 90, 48, 23});
    weight->setInputMask(QStringLiteral("000,0;_"));
    weight->setText(QStringLiteral("0,0"));
    QLineEdit *height = box(&window, {165, 126, 48, 23});
    QLineEdit *age = box(&window, {165, 166, 48, 23});
    age->setMaxLength(2);
    QLineEdit *sex = box(&window, {165, 207, 48, 23});
    sex->setMaxLength(1);

    auto *frame = new QFrame(&window);
    frame->setGeometry(165, 256, 48, 24);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *value = new QLabel(frame);
    value->setGeometry(0, 0, 48, 24);
    value->setFont(arial(12));
    auto *category = new QLabel(&window);
    category->setGeometry(224, 256, 186, 22);
    category->setFont(arial(12));

    QPushButton *calculate = button(&window, "Calculate BMI", {40, 296, 106, 25});
    QPushButton *erase = button(&window, "Erase", {184, 296, 70, 25});
    button(&window, "Quit", {288, 296, 75, 25});
    button(&window, "About", {288, 87, 75, 25});

    if (stay) {
        QObject::connect(calculate, &QPushButton::clicked, [=] {
            const double kg = weight->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
            const double m = height->text().toDouble() / 100;
            value->setText(QString::number(m > 0 ? kg / (m * m) : 0, 'f', 1));
            QPalette coloured = category->palette();
            coloured.setColor(QPalette::Window, QColor(198, 224, 180)); // normal weight's
            category->setPalette(coloured);
            category->setAutoFillBackground(true);
            category->setText(QStringLiteral("normal weight"));
        });
        QObject::connect(erase, &QPushButton::clicked, [=] {
            for (QLineEdit *edit : {weight, height, age, sex})
                edit->clear();
            value->clear();
            category->setPalette(QPalette());
            category->setAutoFillBackground(false);
            category->clear();
        });
        window.show();
        return finish(app.exec());
    }

    new FirstPaint(&window, [idleMs, &window] {
        if (idleMs > 0)
            measureIdle(&window, idleMs);
        QCoreApplication::quit();
    });
    window.show();
    return finish(app.exec());
}
