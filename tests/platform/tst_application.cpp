/*
 * Checks application-wide behaviour through events and message boxes: what becomes of an exception
 * that leaves an event handler, how a message dialog looks and is prepared, and what locale and
 * quit events change. Each dialog test hands whenDialogReady a callback before the call that opens
 * the box. The callback copies what it sees into locals and closes the box by click or key, and
 * the comparisons run once that call has returned. The last two tests send events straight to qApp
 * and look at process-wide state.
 */
#include "platform/conversionerror.h"
#include "platform/messagedialog.h"
#include "platform/separators.h"
#include "platform/shutdownflag.h"
#include "platformhelpers.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// A handler that fails the way a refused conversion does.
class Failing : public QObject {
public:
    int handled = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Counted before the throw, since nothing after it runs; a count of one shows that the
        // event was delivered once and not tried again.
        ++handled;
        throw platform::ConversionError(QStringLiteral("\"12 \" is an invalid integer"));
    }
};

} // namespace

class TestApplication : public TestFixture {
    Q_OBJECT

private slots:
    void escapedErrorIsReportedAndTheProgramGoesOn();
    void messageDialogLooksAsPromised();
    void preparedMessageDialogIsTheOneShown_data();
    void preparedMessageDialogIsTheOneShown();
    void localeChangeReloadsSeparators();
    // Qt Test runs the slots in the order declared, so the flag is raised after the other tests
    // have run.
    void quitRaisesShutdownFlag();
};

void TestApplication::escapedErrorIsReportedAndTheProgramGoesOn()
{
    QMessageBox *seen = nullptr;
    QString title, text, ok, abort;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    const auto answer = whenDialogReady([&](QWidget *dialog) {
        seen = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(seen);
        title = seen->windowTitle();
        text = seen->text();
        ok = seen->button(QMessageBox::Ok)->text();
        abort = seen->button(QMessageBox::Abort)->text();
        icon = seen->icon();
        buttons = seen->standardButtons();
        QTest::mouseClick(seen->button(QMessageBox::Ok), Qt::LeftButton);
    });
    Failing failing;
    QEvent event(QEvent::User);

    // event() threw and so gave no result; the false comes from whoever caught the exception.
    QCOMPARE(QCoreApplication::sendEvent(&failing, &event), false);

    QCOMPARE(failing.handled, 1);
    QCOMPARE(title, QStringLiteral("BMI"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::Ok | QMessageBox::Abort);
    // The exception's text has no full stop: the dialog adds one, then a blank line before its
    // advice.
    QVERIFY(text.startsWith(QLatin1String("\"12 \" is an invalid integer.\n\n")));
    // The advice names the buttons as they are shown.
    const QString advice = text.section(QStringLiteral("\n\n"), 1);
    QVERIFY2(advice.contains(ok), qPrintable(advice));
    QVERIFY2(advice.contains(abort), qPrintable(advice));
}

void TestApplication::messageDialogLooksAsPromised()
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality = Qt::NonModal;
    const auto answer = whenDialogReady([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        modality = box->windowModality();
        QTest::keyClick(box, Qt::Key_Return);
    });

    // A lone CR and a CR LF pair each become one LF, so the pair must not count as two breaks, and
    // the tags have to survive as plain characters.
    platform::MessageDialog::show(QStringLiteral("one\rtwo\r\nthree <b>four</b>"));

    QCOMPARE(title, QStringLiteral("BMI"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::Ok);
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(text, QStringLiteral("one\ntwo\nthree <b>four</b>"));
}

namespace {

// Searches all widgets, since a prepared box is hidden and may have no parent; the object name
// tells it from other message boxes.
QList<QMessageBox *> messageDialogs()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget);
            box && box->objectName() == u"MessageDialog"_s)
            boxes << box;
    }
    return boxes;
}

} // namespace

// The test shows "zu klein" over the window in each row, so what a row prepares differs from that
// in text, in parent or not at all; either difference must rule out reuse.
void TestApplication::preparedMessageDialogIsTheOneShown_data()
{
    QTest::addColumn<QString>("preparedText");
    QTest::addColumn<bool>("preparedOverTheWindow");
    QTest::addColumn<bool>("reused");

    QTest::newRow("the same text over the same window") << u"zu klein"_s << true << true;
    QTest::newRow("another text") << u"zu groß"_s << true << false;
    QTest::newRow("over no window") << u"zu klein"_s << false << false;
}

void TestApplication::preparedMessageDialogIsTheOneShown()
{
    QFETCH(QString, preparedText);
    QFETCH(bool, preparedOverTheWindow);
    QFETCH(bool, reused);
    QWidget window;
    platform::MessageDialog::prepare(preparedText, preparedOverTheWindow ? &window : nullptr);
    // The event loop runs while the tone sounds.
    QCoreApplication::processEvents();
    const QList<QMessageBox *> built = messageDialogs();
    QCOMPARE(built.size(), 1);
    // Becomes null if the box is deleted, so a new box at the same address is not taken for the
    // prepared one.
    const QPointer<QMessageBox> prepared = built.first();
    QVERIFY(prepared->isHidden());
    // Hidden yet created: prepare() has to make the window itself, not only the widget object.
    QVERIFY(prepared->testAttribute(Qt::WA_WState_Created));

    bool wasPrepared = false;
    QString text;
    const auto answer = whenDialogReady([&](QWidget *dialog) {
        wasPrepared = prepared && dialog == prepared.data();
        text = qobject_cast<QMessageBox *>(dialog)->text();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    platform::MessageDialog::show(u"zu klein"_s, &window);

    QCOMPARE(text, u"zu klein"_s);
    QCOMPARE(wasPrepared, reused);
    // Neither box stays behind.
    QVERIFY(messageDialogs().isEmpty());
}

void TestApplication::localeChangeReloadsSeparators()
{
    const platform::Separators system = platform::Separators::fromLocale(QLocale::system());
    // Marker values unlike those of a real locale, so that a reload shows.
    platform::Separators::setCurrent({u'#', u'~'});

    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &change);

    QCOMPARE(platform::Separators::current(), system);
}

void TestApplication::quitRaisesShutdownFlag()
{
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);

    QVERIFY(platform::ShutdownFlag::isSet());
}

BMI_TEST_MAIN(TestApplication)
#include "tst_application.moc"
