#include "platform/screen.h"
#include "testhelpers.h"
#include "u_bmi.h"
#include "u_hilfe.h"
#include "u_start.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

#include <memory>

// Runs once per screen that tests/data/screens describes: the screen is handed to Qt's offscreen
// platform in its physical pixels and dots per inch, so Qt scales as a desktop set to that
// scale makes it do.

namespace {

// The screen file this run was started with, from the platform argument.
QString screenFile()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const QString option = QStringLiteral("configfile=");
    const qsizetype at = platform.indexOf(option);
    return at < 0 ? QString() : platform.mid(at + option.size()).section(u':', 0, 0);
}

QJsonObject screenDescription()
{
    QFile file(screenFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("screens"))
        .toArray()
        .first()
        .toObject();
}

// In physical pixels: the window with its frame, and its client area alone.
struct Placed {
    QRect frame;
    QSize client;
};

Placed placed(const QWidget &window)
{
    const QPlatformWindow *native = window.windowHandle()->handle();
    return {native->geometry().marginsAdded(native->frameMargins()), native->geometry().size()};
}

// The help window or the main window, shown.
std::unique_ptr<QWidget> shown(bool help)
{
    std::unique_ptr<QWidget> window;
    if (help)
        window = std::make_unique<TF_Hilfe>();
    else
        window = std::make_unique<TF_RazaZAZ>();
    window->show();
    return window;
}

} // namespace

class TestScreen : public ProgramFixture {
    Q_OBJECT

private slots:
    void initTestCase();

    void primarySizeIsPhysical();
    void windowsAtDesignedPlace_data();
    void windowsAtDesignedPlace();
    void userPlaceKept_data() { windowsAtDesignedPlace_data(); }
    void userPlaceKept();
};

void TestScreen::initTestCase()
{
    if (screenFile().isEmpty())
        QSKIP("Needs QT_QPA_PLATFORM=offscreen:configfile=<one of tests/data/screens>");
    Texte_Waehlen(QStringLiteral("DEU"));
}

void TestScreen::primarySizeIsPhysical()
{
    const QJsonObject screen = screenDescription();
    QCOMPARE(platform::Screen::primarySize(),
             QSize(screen.value(QStringLiteral("width")).toInt(),
                   screen.value(QStringLiteral("height")).toInt()));
}

void TestScreen::windowsAtDesignedPlace_data()
{
    using namespace Qt::StringLiterals;
    QTest::addColumn<bool>("help");
    QTest::addColumn<QPoint>("frame");

    struct Row {
        QString screen;
        bool help;
        QPoint frame;
    };
    const Row rows[] = {
        // The designed places fit as they are; only the windows' sizes scale.
        {u"1920x1080-100"_s, false, {1200, 150}},
        {u"1920x1080-100"_s, true, {1231, 367}},
        {u"1920x1080-150"_s, false, {1200, 150}},
        {u"1920x1080-150"_s, true, {1231, 367}},
        {u"3840x2160-175"_s, false, {1200, 150}},
        {u"3840x2160-175"_s, true, {1231, 367}},
        {u"3840x2160-200"_s, false, {1200, 150}},
        {u"3840x2160-200"_s, true, {1231, 367}},
        // The frame (two pixels each side) counts: moved the least onto the screen.
        {u"900x500-framed"_s, false, {900 - 421, 150}},
        {u"900x500-framed"_s, true, {900 - 413, 500 - 187}},
        // Screens the program refuses still get a window that is moved the least.
        {u"1920x499-150"_s, false, {1200, 0}},
        {u"1920x499-200"_s, false, {1920 - 834, 0}},
        {u"899x1080-175"_s, false, {899 - 730, 150}},
    };
    const QString current = QFileInfo(screenFile()).baseName();
    for (const Row &row : rows) {
        if (row.screen == current)
            QTest::addRow("%s, %s", qPrintable(row.screen), row.help ? "help" : "main")
                << row.help << row.frame;
    }
}

void TestScreen::windowsAtDesignedPlace()
{
    QFETCH(bool, help);
    QFETCH(QPoint, frame);

    const std::unique_ptr<QWidget> window = shown(help);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    const qreal scale = window->screen()->devicePixelRatio();
    const QSize designed = window->size();
    QTRY_COMPARE(placed(*window).frame.topLeft(), frame);
    QCOMPARE(placed(*window).client,
             QSize(qRound(designed.width() * scale), qRound(designed.height() * scale)));
    const QRect area = window->screen()->handle()->availableGeometry();
    if (area.width() >= placed(*window).frame.width() &&
        area.height() >= placed(*window).frame.height())
        QVERIFY(area.contains(placed(*window).frame));
}

// A window the user moved stays there when it is minimised and restored, or hidden and shown.
void TestScreen::userPlaceKept()
{
    QFETCH(bool, help);
    QFETCH(QPoint, frame);

    const std::unique_ptr<QWidget> window = shown(help);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(placed(*window).frame.topLeft(), frame);

    window->move(window->pos() - QPoint(40, 30));
    const QPoint user = placed(*window).frame.topLeft();
    QVERIFY(user != frame);

    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());
    window->showNormal();
    QTRY_VERIFY(!window->isMinimized());
    window->hide();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // A placement would come as a queued call; let every queued event run.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(placed(*window).frame.topLeft(), user);
}

BMI_TEST_MAIN(TestScreen)

#include "tst_screen.moc"
