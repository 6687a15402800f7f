// The toolkit's floor: a plain Qt window of the main window's size with the
// same kinds of widgets, captions and fonts, ended right after its first
// paint. Nothing of the program is linked. "--idle MS" measures the window
// at rest instead, as bench_startup does; "--stay" keeps it open, its calculate button writing
// a BMI and a category and its erase button clearing them and the weight, for bench_latency.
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
    box(&window, {165, 166, 48, 23})->setMaxLength(2);
    box(&window, {165, 207, 48, 23})->setMaxLength(1);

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
            category->setText(QStringLiteral("normal weight"));
        });
        QObject::connect(erase, &QPushButton::clicked, [=] {
            value->clear();
            category->clear();
            weight->setText(QStringLiteral("0,0"));
        });
        window.show();
        return app.exec();
    }

    new FirstPaint(&window, [idleMs, &window] {
        if (idleMs > 0)
            measureIdle(&window, idleMs);
        QCoreApplication::quit();
    });
    window.show();
    return app.exec();
}
