// The main window as the Windows window manager sees it. A tool window has neither a taskbar
// button nor an Alt+Tab entry, and neither has a window that another one owns; the user must
// find the program in both, with a close box as the only button of its caption.
#include "testhelpers.h"

#include <windows.h>

class TestWindowStyle : public ProgramFixture {
    Q_OBJECT

private slots:
    void mainWindowHasTaskbarButtonAndCloseBoxOnly();
};

void TestWindowStyle::mainWindowHasTaskbarButtonAndCloseBoxOnly()
{
    TF_RazaZAZ fenster;
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));
    const auto window = reinterpret_cast<HWND>(fenster.winId());
    const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);

    QVERIFY2(!(extended & WS_EX_TOOLWINDOW), "a tool window stays out of taskbar and Alt+Tab");
    QVERIFY(!(extended & WS_EX_NOACTIVATE));
    QVERIFY2(!GetWindow(window, GW_OWNER), "an owned window stays out of the taskbar");
    QVERIFY(!(style & WS_CHILD));

    QCOMPARE(style & WS_CAPTION, LONG_PTR(WS_CAPTION));
    QVERIFY2(style & WS_SYSMENU, "the close box");
    QVERIFY(!(style & WS_MINIMIZEBOX));
    QVERIFY(!(style & WS_MAXIMIZEBOX));
    QVERIFY2(!(style & WS_THICKFRAME), "the window keeps its designed size");
}

BMI_TEST_MAIN(TestWindowStyle)
#include "tst_windowstyle.moc"
