/*
 * Drives a five-character weight box through real Qt events (keys, clicks, clipboard, focus
 * changes) and compares what weightText() reads afterwards. The text is three whole-number places,
 * a comma fixed at index 3 and one decimal place, with a space for each blank, so 80,5 reads "80
 * ,5". prepare() puts the box beside a plain line edit that starts with the focus, and tidyUp()
 * drops both. A test normally loads the box first, then moves the focus in through tabIn() or
 * enter(), because that moment sets both the selection and the text Escape returns to. The slots
 * ending in _data supply rows whose column names and types must match the QFETCH calls of their
 * partners.
 */
#include "accessibleevents.h"
#include "platformhelpers.h"

#include "platform/maskedweightedit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTestEventList>

#include <algorithm>
#include <memory>
#include <stdexcept>

using platform::MaskedWeightEdit;
using namespace Qt::StringLiterals;

namespace {

// Ways exited() takes the focus off the box. The first five end a visit and are expected to emit
// the signal once; AnotherWindow and Popup only interrupt it and must emit nothing.
enum class Leave { Tab, Backtab, Mouse, Shortcut, Other, AnotherWindow, Popup };
// Ways enter() brings the focus in. Tab, Backtab and Shortcut must select the whole text; Mouse
// and Other leave the cursor in front of the first place with no selection.
enum class Enter { Tab, Backtab, Shortcut, Mouse, Other };
// Keyboard and ContextMenu read the ordinary clipboard and replace the selected text. MiddleClick
// reads the separate selection clipboard and overwrites from the clicked position.
enum class Paste { Keyboard, ContextMenu, MiddleClick };

// Counts the Escape presses that reach the watched object, as a dialog would see them.
class EscapeCounter : public QObject {
public:
    int count = 0;

protected:
    // Returning the base class's answer lets the event travel on, so counting does not change who
    // handles the key.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type must be tested before the cast, since only then is the event known to be a
        // QKeyEvent. ShortcutOverride events carry Escape too, but are not counted.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestMaskedWeightEdit : public TestFixture {
    Q_OBJECT

protected:
    void prepare() override;
    void tidyUp() override;

private slots:
    void untouchedBoxReadsBlanks();
    void typing_data();
    void typing();
    void shortcutsAreNotTyping();
    void keypadPointIsTheComma();
    void undoKeepsThePlaces();
    void refusesForeignDigits_data();
    void refusesForeignDigits();
    void pasting_data();
    void pasting();
    void setWeightText_data();
    void setWeightText();
    void enteringSelectsAll_data();
    void enteringSelectsAll();
    void focusIsToldBeforeTheCaret_data();
    void focusIsToldBeforeTheCaret();
    void typingAsTheWindowOpens_data();
    void typingAsTheWindowOpens();
    void escapeRestoresFocusInText_data();
    void escapeRestoresFocusInText();
    void escapeIsConsumed();
    void exited_data();
    void exited();
    void throwingSlotLeavesBoxSane();

private:
    bool tabIn();
    // Moves the focus into the box as WAY does.
    void enter(Enter way);

    // Owns the whole widget tree. The two raw pointers below point into it and dangle as soon as
    // it is reset, so tidyUp() clears them as well.
    std::unique_ptr<QWidget> m_window;
    MaskedWeightEdit *m_box = nullptr;
    QLineEdit *m_other = nullptr;
};

// The label mnemonics are part of the fixture: Alt+W moves to the box in enter(), and Alt+H moves
// to the neighbour in exited(). Changing either label text means changing those keys.
void TestMaskedWeightEdit::prepare()
{
    m_window = std::make_unique<QWidget>();
    // The widgets are created without a parent, but adding them to this layout makes them children
    // of the window, which then deletes them.
    auto *layout = new QHBoxLayout(m_window.get());
    auto *boxLabel = new QLabel(QStringLiteral("&Weight"));
    m_box = new MaskedWeightEdit;
    boxLabel->setBuddy(m_box);
    auto *otherLabel = new QLabel(QStringLiteral("&Height"));
    m_other = new QLineEdit;
    otherLabel->setBuddy(m_other);
    layout->addWidget(boxLabel);
    layout->addWidget(m_box);
    layout->addWidget(otherLabel);
    layout->addWidget(m_other);

    // Chosen before the window is shown, so that activation does not hand the focus to the box and
    // begin a visit before the test has loaded its text.
    m_other->setFocus();
    m_window->show();
    m_window->activateWindow();
    // Activation is asynchronous, and hasFocus() is true only in the active window, so the focus
    // check has to wait for it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(m_other->hasFocus());
}

void TestMaskedWeightEdit::tidyUp()
{
    m_window.reset();
    m_box = nullptr;
    m_other = nullptr;
}

// Starts a visit from wherever the focus is now. The neighbour is focused first, then Tab wraps
// round to the box, as these are the only two widgets in the window that take the focus by
// keyboard. Arriving with the Tab reason is what selects the whole text. The result should be
// checked by the caller, because this helper does not stop the test.
bool TestMaskedWeightEdit::tabIn()
{
    m_other->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(m_other, Qt::Key_Tab);
    return m_box->hasFocus();
}

// A box never written to reads three blanks, the comma and one blank, not an empty string, and
// gaining the focus must not alter that.
void TestMaskedWeightEdit::untouchedBoxReadsBlanks()
{
    QCOMPARE(m_box->weightText(), QStringLiteral("   , "));
    QVERIFY(tabIn());
    QCOMPARE(m_box->weightText(), QStringLiteral("   , "));
}

// The start text is loaded before the box is entered, so in each row the first key acts on a fully
// selected box unless a cursor key has dropped the selection.
void TestMaskedWeightEdit::typing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("expected");

    // Cursor keys first, then the typed text, then editing keys.
    using Keys = std::initializer_list<Qt::Key>;
    // Packs the three groups into one event list in the order moves, typed, edits. A key that must
    // act before the typing therefore belongs in moves, even if it is no cursor key, as in the
    // last row.
    auto row = [](const char *name, const QString &start, Keys moves, const QString &typed,
                  Keys edits, const QString &expected) {
        QTestEventList keys;
        for (Qt::Key key : moves)
            keys.addKeyClick(key);
        keys.addKeyClicks(typed);
        for (Qt::Key key : edits)
            keys.addKeyClick(key);
        QTest::newRow(name) << start << keys << expected;
    };
    const QString filled = u"123,4"_s;
    row("three digits", "", {}, "805", {}, "805, ");
    // The digits 8, 0 and 5 fill indexes 0 to 2; the 6 passes over the comma at index 3 and lands
    // at index 4.
    row("fourth digit skips the comma", "", {}, "8056", {}, "805,6");
    row("fifth digit refused", "", {}, "80567", {}, "805,6");
    // After 80 the cursor stands at index 2. The comma moves it to index 4, leaving the third
    // place blank.
    row("comma jumps behind the fixed comma", "", {}, "80,5", {}, "80 ,5");
    row("leading comma", "", {}, ",7", {}, "   ,7");
    // The first comma moves the cursor from index 1 to index 4. The second finds it already in the
    // decimal place and must not move it, or the 5 would be lost.
    row("second comma ignored", "", {}, "8,,5", {}, "8  ,5");
    row("point jumps behind the fixed comma", "", {}, "75.5", {}, "75 ,5");
    row("point in the decimal place ignored", "", {}, "8056.", {}, "805,6");
    row("letters ignored", "", {}, "a8Bz0", {}, "80 , ");
    row("blank character refused", "", {}, "_8", {}, "8  , ");
    row("space refused", "", {}, " 8 0", {}, "80 , ");
    row("signs refused", "", {}, "-8+", {}, "8  , ");
    // The 7 replaces the whole selection, so the old 2, 3 and 4 become blanks instead of staying
    // behind it.
    row("first digit blanks a filled box", filled, {}, "7", {}, "7  , ");
    // Home and Right drop the selection and put the cursor at index 1, where the 5 replaces the 2.
    // Nothing is inserted, so the 3 and 4 stay in place.
    row("typing overwrites", filled, {Qt::Key_Home, Qt::Key_Right}, "5", {}, "153,4");
    row("overwriting skips the comma", filled, {Qt::Key_Home, Qt::Key_Right, Qt::Key_Right}, "56",
        {}, "125,6");
    row("backspace blanks the last digit", "", {}, "805", {Qt::Key_Backspace}, "80 , ");
    // The first Backspace blanks the 6. The second cannot remove the comma, so it goes on to blank
    // the 5 before it.
    row("backspace steps over the comma", "", {}, "8056", {Qt::Key_Backspace, Qt::Key_Backspace},
        "80 , ");
    row("backspace on the selection blanks all", filled, {}, "", {Qt::Key_Backspace}, "   , ");
    row("delete on the selection blanks all", filled, {}, "", {Qt::Key_Delete}, "   , ");
    // The place becomes a blank and the digits behind it do not close up: 123,4 gives "1 3,4", not
    // "13 ,4".
    row("delete blanks the place at the cursor", filled, {Qt::Key_Home, Qt::Key_Right}, "",
        {Qt::Key_Delete}, "1 3,4");
    row("delete behind the comma", filled, {Qt::Key_End, Qt::Key_Left}, "", {Qt::Key_Delete},
        "123, ");
    // Delete blanks index 0 and the cursor must stay there. Had it moved on, the 9 would have
    // replaced the 2.
    row("delete keeps the cursor", filled, {Qt::Key_Home, Qt::Key_Delete}, "9", {}, "923,4");
}

void TestMaskedWeightEdit::typing()
{
    QFETCH(QString, start);
    QFETCH(QTestEventList, keys);
    QFETCH(QString, expected);

    m_box->setWeightText(start);
    QVERIFY(tabIn());
    keys.simulate(m_box);
    QCOMPARE(m_box->weightText(), expected);
}

void TestMaskedWeightEdit::undoKeepsThePlaces()
{
    // Qt's undo of a word deletion in a masked box shifted the text and the comma with it.
    QVERIFY(tabIn());
    // A negative length selects backwards from index 1, so the first place is selected and the
    // cursor ends up at index 0.
    m_box->setSelection(1, -1);
    const QKeyCombination keys[] = {
        Qt::CTRL | Qt::Key_Backspace, Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::SHIFT | Qt::Key_Z,
        Qt::CTRL | Qt::Key_Backspace, Qt::CTRL | Qt::Key_Z,
    };
    // The shape is checked after every key, because a shift caused by one undo could be hidden by
    // the redo that follows.
    for (const QKeyCombination key : keys) {
        QTest::keyClick(m_box, key.key(), key.keyboardModifiers());
        QCOMPARE(m_box->displayText().size(), 5);
        QCOMPARE(m_box->displayText().at(3), u',');
    }
    // Selecting all first makes the final typing independent of where the undo steps left the
    // cursor.
    QTest::keyClick(m_box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(m_box, u"80,5"_s);
    QCOMPARE(m_box->weightText(), u"80 ,5"_s);
}

void TestMaskedWeightEdit::shortcutsAreNotTyping()
{
    m_box->setWeightText(QStringLiteral("523,4"));
    QVERIFY(tabIn());
    // Drops the selection made by tabbing in; otherwise the check after Ctrl+A would pass even if
    // Ctrl+A did nothing.
    QTest::keyClick(m_box, Qt::Key_End);

    // Qt may deliver Ctrl+A with its letter as text; it selects, it does not type.
    QTest::keyClick(m_box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_box->selectedText().size(), m_box->displayText().size());
    // Proves the selection is live: the 7 replaces everything, whereas at the end of 523,4 there
    // would be no place left for it.
    QTest::keyClicks(m_box, QStringLiteral("7"));

    QCOMPARE(m_box->weightText(), QStringLiteral("7  , "));
}

// Keyboard layouts whose keypad gives a point for its decimal key.
void TestMaskedWeightEdit::keypadPointIsTheComma()
{
    QVERIFY(tabIn());
    QTest::keyClicks(m_box, u"80"_s);
    // Key, text and modifier are given separately here to imitate a keypad key that yields a
    // point. It has to act as the comma does, moving from index 2 to index 4.
    QTest::sendKeyEvent(QTest::Click, m_box, Qt::Key_Period, u"."_s, Qt::KeypadModifier);
    QTest::keyClick(m_box, Qt::Key_5, Qt::KeypadModifier);
    QCOMPARE(m_box->weightText(), u"80 ,5"_s);
}

// Characters that stand for digits in Unicode but are not ASCII 0 to 9. QChar::isDigit() is true
// for the first three, so a check built on it would let them in.
void TestMaskedWeightEdit::refusesForeignDigits_data()
{
    QTest::addColumn<QString>("character");

    QTest::newRow("arabic-indic three") << u"\u0663"_s;
    QTest::newRow("fullwidth three") << u"\uff13"_s;
    QTest::newRow("devanagari three") << u"\u0969"_s;
    QTest::newRow("superscript two") << u"\u00b2"_s;
}

void TestMaskedWeightEdit::refusesForeignDigits()
{
    QFETCH(QString, character);

    QVERIFY(tabIn());
    QTest::keyClicks(m_box, "8");
    // The character travels only in the event's text, as no Qt key code fits it. The 0 sent next
    // shows that the refusal left the cursor alone: it must land directly behind the 8.
    QTest::sendKeyEvent(QTest::Click, m_box, Qt::Key_unknown, character, Qt::NoModifier);
    QTest::keyClicks(m_box, "0");
    QCOMPARE(m_box->weightText(), QStringLiteral("80 , "));
}

// Every row starts from 12,3, which reads "12 ,3". A refused paste must give back exactly that, so
// it may not clear the selection first.
void TestMaskedWeightEdit::pasting_data()
{
    QTest::addColumn<Paste>("way");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ascii digits taken") << Paste::Keyboard << u"75"_s << u"75 , "_s;
    QTest::newRow("fullwidth digits refused") << Paste::Keyboard << u"\uff17\uff15"_s << u"12 ,3"_s;
    QTest::newRow("arabic-indic digits refused")
        << Paste::Keyboard << u"\u0668\u0660"_s << u"12 ,3"_s;
    // A paste is taken whole or not at all; the valid 7 in front must not get in alone.
    QTest::newRow("one foreign digit refuses all") << Paste::Keyboard << u"7\u0668"_s << u"12 ,3"_s;
    QTest::newRow("context menu, ascii") << Paste::ContextMenu << u"75"_s << u"75 , "_s;
    QTest::newRow("context menu, fullwidth")
        << Paste::ContextMenu << u"\uff17\uff15"_s << u"12 ,3"_s;
    QTest::newRow("point as decimal mark") << Paste::Keyboard << u"75.5"_s << u"75 ,5"_s;
    QTest::newRow("context menu, point") << Paste::ContextMenu << u"75.5"_s << u"75 ,5"_s;
    // The click drops the selection and puts the cursor in front, so 75 overwrites the 1 and the 2
    // while the decimal 3 survives.
    QTest::newRow("middle click, ascii") << Paste::MiddleClick << u"75"_s << u"75 ,3"_s;
    // The 7 replaces the 1, the point jumps to the decimal place and the 5 replaces the 3. The 2
    // is passed over and stays, giving "72 ,5".
    QTest::newRow("middle click, point") << Paste::MiddleClick << u"7.5"_s << u"72 ,5"_s;
    QTest::newRow("middle click, arabic-indic")
        << Paste::MiddleClick << u"\u0668\u0660"_s << u"12 ,3"_s;
}

void TestMaskedWeightEdit::pasting()
{
    QFETCH(Paste, way);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);

    m_box->setWeightText(QStringLiteral("12,3"));
    QVERIFY(tabIn());
    QClipboard *clipboard = QApplication::clipboard();
    switch (way) {
    case Paste::Keyboard:
        clipboard->setText(pasted);
        QTest::keyClick(m_box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Paste::ContextMenu: {
        clipboard->setText(pasted);
        // The menu the user opens with the right button, and its Paste entry.
        QContextMenuEvent open(QContextMenuEvent::Mouse, m_box->rect().center(),
                               m_box->mapToGlobal(m_box->rect().center()));
        QApplication::sendEvent(m_box, &open);
        // Polls instead of checking once, since the menu need not be up by the time sendEvent()
        // returns.
        QTRY_VERIFY2(qobject_cast<QMenu *>(QApplication::activePopupWidget()),
                     "the context menu did not open");
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The entry that names the paste shortcut, whatever the language of its text.
        const QString pasteKeys =
            u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        // Kept in a local list so that the iterator found below stays valid while it is tested and
        // used.
        const QList<QAction *> entries = menu->actions();
        const auto paste = std::ranges::find_if(
            entries, [&](const QAction *entry) { return entry->text().endsWith(pasteKeys); });
        QVERIFY(paste != entries.end());
        // Triggering a disabled action does nothing, which would make the rows expecting a refusal
        // pass without any paste being tried.
        QVERIFY((*paste)->isEnabled());
        (*paste)->trigger();
        menu->close();
        break;
    }
    case Paste::MiddleClick:
        // Windows and macOS have no such clipboard, so the middle click rows are skipped there,
        // not failed.
        if (!clipboard->supportsSelection())
            QSKIP("This platform has no selection to paste with the middle button");
        clipboard->setText(pasted, QClipboard::Selection);
        // One pixel from the left edge lies in front of the first place, so the paste begins at
        // index 0.
        QTest::mouseClick(m_box, Qt::MiddleButton, {}, QPoint(1, m_box->height() / 2));
        break;
    }
    QCOMPARE(m_box->weightText(), expected);
    // Leaving the box keeps it so.
    QTest::keyClick(m_box, Qt::Key_Tab);
    QCOMPARE(m_box->weightText(), expected);
}

// The text is split at its first comma. The left part fills the three places from the left, the
// right part gives one character, and surplus is dropped. A character that is no ASCII digit still
// uses up its place and leaves it blank.
void TestMaskedWeightEdit::setWeightText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << u"0,0"_s << u"0  ,0"_s;
    QTest::newRow("two digits") << u"80,5"_s << u"80 ,5"_s;
    QTest::newRow("full") << u"123,4"_s << u"123,4"_s;
    QTest::newRow("surplus dropped on both sides") << u"1234,56"_s << u"123,5"_s;
    QTest::newRow("decimal only") << u",7"_s << u"   ,7"_s;
    QTest::newRow("empty") << u""_s << u"   , "_s;
    QTest::newRow("no comma") << u"12"_s << u"12 , "_s;
    QTest::newRow("no comma, surplus dropped") << u"12345"_s << u"123, "_s;
    // What weightText() returns can be fed back unchanged, leading blank included, so a caller may
    // store the reading and restore it later.
    QTest::newRow("own reading") << u" 2 , "_s << u" 2 , "_s;
    QTest::newRow("first comma splits") << u"1,2,3"_s << u"1  ,2"_s;
    // The right part is ",5". Its first character is the second comma, which is no digit, so the
    // decimal place is blank and the 5 is surplus.
    QTest::newRow("comma after the comma") << u"12,,5"_s << u"12 , "_s;
    // Unlike typing or pasting, this setter gives the point no special meaning. It occupies the
    // second place as a blank, and the 5 goes to the third.
    QTest::newRow("point is no comma") << u"1.5"_s << u"1 5, "_s;
    QTest::newRow("letters leave blanks") << u"8a5,x"_s << u"8 5, "_s;
    QTest::newRow("blank character is no digit") << u"_2_,_"_s << u" 2 , "_s;
    QTest::newRow("foreign digits") << u"\u0663\u0664,\u0665"_s << u"   , "_s;
    QTest::newRow("sign") << u"-12,5"_s << u" 12,5"_s;
}

void TestMaskedWeightEdit::setWeightText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // Fills every place beforehand, so that a place the next call fails to blank shows up as a
    // leftover 9.
    m_box->setWeightText("999,9");
    m_box->setWeightText(text);
    QCOMPARE(m_box->weightText(), expected);
}

// Tab and Backtab are sent to the neighbour, so it must hold the focus, as prepare() leaves it.
// With two widgets in the focus chain, both directions end at the box.
void TestMaskedWeightEdit::enter(Enter way)
{
    switch (way) {
    case Enter::Tab:
        QTest::keyClick(m_other, Qt::Key_Tab);
        break;
    case Enter::Backtab:
        QTest::keyClick(m_other, Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case Enter::Shortcut:
        QTest::keyClick(m_window.get(), Qt::Key_W, Qt::AltModifier);
        break;
    case Enter::Mouse:
        // Left of the first place, so the cursor lands in front of it.
        QTest::mouseClick(m_box, Qt::LeftButton, {}, QPoint(1, m_box->height() / 2));
        break;
    case Enter::Other:
        m_box->setFocus(Qt::OtherFocusReason);
        // Focus set by the program leaves the cursor wherever it was, so it is put in front to
        // give the same starting point as the mouse case.
        m_box->setCursorPosition(0);
        break;
    }
}

void TestMaskedWeightEdit::enteringSelectsAll_data()
{
    QTest::addColumn<Enter>("way");
    QTest::addColumn<bool>("selectsAll");

    QTest::newRow("tab") << Enter::Tab << true;
    QTest::newRow("backtab") << Enter::Backtab << true;
    QTest::newRow("label shortcut") << Enter::Shortcut << true;
    QTest::newRow("mouse") << Enter::Mouse << false;
    QTest::newRow("program") << Enter::Other << false;
}

void TestMaskedWeightEdit::enteringSelectsAll()
{
    QFETCH(Enter, way);
    QFETCH(bool, selectsAll);

    m_box->setWeightText("123,4");
    enter(way);
    QVERIFY(m_box->hasFocus());
    QCOMPARE(m_box->hasSelectedText(), selectsAll);
    if (selectsAll) {
        QCOMPARE(m_box->selectionStart(), 0);
        QCOMPARE(m_box->selectionEnd(), 5);
    }

    // Tells the two states apart by their effect: over a full selection the 5 leaves "5  , ",
    // while from the front it replaces only the 1 and gives 523,4.
    QTest::keyClicks(m_box, "5");
    QCOMPARE(m_box->weightText(), selectsAll ? QStringLiteral("5  , ") : QStringLiteral("523,4"));
}

// A screen reader takes the first event after a focus change for where the user went; the box
// must be announced with its label, not as a caret that moved.
void TestMaskedWeightEdit::focusIsToldBeforeTheCaret_data()
{
    // Reuses the same five ways of entering. The selectsAll column comes along but is not fetched
    // by this test.
    enteringSelectsAll_data();
}

void TestMaskedWeightEdit::focusIsToldBeforeTheCaret()
{
    QFETCH(Enter, way);

    m_box->setWeightText("123,4");
    // Created after the text is set and before the focus moves, so that loading the box is not
    // mistaken for part of entering it.
    const AccessibleEvents told;
    enter(way);

    QVERIFY(m_box->hasFocus());
    const QList<AccessibleEvents::Event> ofBox = told.of(m_box);
    QVERIFY2(!ofBox.isEmpty(), "nothing was told of the box");
    // Only the first event is fixed. Caret or selection events may follow it, but none may come
    // before the focus event.
    QCOMPARE(ofBox.front().type, QAccessible::Focus);
}

void TestMaskedWeightEdit::typingAsTheWindowOpens_data()
{
    QTest::addColumn<bool>("fromAnotherWindow");

    QTest::newRow("window opens") << false;
    QTest::newRow("window comes back to the front") << true;
}

// Here the focus arrives because a window becomes active, not through Tab, and typing must still
// replace the old text.
void TestMaskedWeightEdit::typingAsTheWindowOpens()
{
    QFETCH(bool, fromAnotherWindow);

    // A window of its own whose focus is the box from the start, preloaded as the calculator is.
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *box = new MaskedWeightEdit;
    auto *neighbour = new QLineEdit;
    layout->addWidget(box);
    layout->addWidget(neighbour);
    // Reads "0  ,0". The 0 in the decimal place matters: replacing all gives "80 , ", while
    // overwriting from the front would leave "80 ,0".
    box->setWeightText(QStringLiteral("0,0"));
    box->setFocus();
    // Hidden so that the fixture's window does not compete for activation with the one under test.
    m_window->hide();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(box->hasFocus());

    // Declared outside the branch so that it lives until the test ends; it is never shown in the
    // first row.
    QWidget anotherWindow;
    if (fromAnotherWindow) {
        // Leaves the cursor behind the 2. If coming back kept it there, the 80 typed next would
        // give 128,0 instead of "80 , ".
        QTest::keyClicks(box, "12");
        anotherWindow.show();
        anotherWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&anotherWindow));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(box->hasFocus());
    }

    QTest::keyClicks(box, "80");
    QCOMPARE(box->weightText(), QStringLiteral("80 , "));
    // A click still places the cursor where the user clicked.
    QTest::mouseClick(neighbour, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(1, box->height() / 2));
    QVERIFY(box->hasFocus());
    QVERIFY(!box->hasSelectedText());
    QTest::keyClicks(box, "5");
    QCOMPARE(box->weightText(), QStringLiteral("50 , "));
}

void TestMaskedWeightEdit::escapeRestoresFocusInText_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");

    QTest::newRow("blank box") << u""_s << u"805"_s;
    QTest::newRow("filled box") << u"72,5"_s << u"8056"_s;
    // Nothing is typed in this row, so the Delete sent by the test is the only edit to take back.
    QTest::newRow("after clearing") << u"123,4"_s << u""_s;
}

void TestMaskedWeightEdit::escapeRestoresFocusInText()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);

    m_box->setWeightText(start);
    // Taken from the box, not from the row, because the reading is padded: 72,5 comes back as "72
    // ,5".
    const QString before = m_box->weightText();
    QVERIFY(tabIn());
    QTest::keyClick(m_box, Qt::Key_Delete);
    QTest::keyClicks(m_box, typed);
    // Makes sure the edit had an effect; otherwise the comparison after Escape would prove
    // nothing.
    QVERIFY(m_box->weightText() != before);

    QTest::keyClick(m_box, Qt::Key_Escape);
    QCOMPARE(m_box->weightText(), before);
    QVERIFY(m_box->hasFocus());

    // The next visit restores what the box held when that visit began.
    QTest::keyClicks(m_box, "9");
    // Read back instead of spelled out, so the test does not depend on where Escape leaves the
    // cursor.
    const QString edited = m_box->weightText();
    QTest::keyClick(m_box, Qt::Key_Tab);
    QVERIFY(m_other->hasFocus());
    QVERIFY(tabIn());
    QTest::keyClicks(m_box, "1");
    QTest::keyClick(m_box, Qt::Key_Escape);
    QCOMPARE(m_box->weightText(), edited);
}

void TestMaskedWeightEdit::escapeIsConsumed()
{
    // A window shortcut gets the first chance at a key unless the focused widget claims it through
    // ShortcutOverride. The spy therefore catches a box that handles only the key press.
    QShortcut shortcut(Qt::Key_Escape, m_window.get());
    QSignalSpy shortcutSpy(&shortcut, &QShortcut::activated);
    EscapeCounter reachingWindow;
    // Covers the other route: a key press the box ignores is passed on to its parent, the window.
    m_window->installEventFilter(&reachingWindow);

    QVERIFY(tabIn());
    QTest::keyClicks(m_box, "12");
    QTest::keyClick(m_box, Qt::Key_Escape);
    QCOMPARE(m_box->weightText(), QStringLiteral("   , "));
    QCOMPARE(shortcutSpy.count(), 0);
    QCOMPARE(reachingWindow.count, 0);

    // Escape still reaches the window when the box is not the focus.
    QTest::keyClick(m_box, Qt::Key_Tab);
    QTest::keyClick(m_other, Qt::Key_Escape);
    QCOMPARE(shortcutSpy.count(), 1);
}

void TestMaskedWeightEdit::exited_data()
{
    QTest::addColumn<Leave>("way");
    QTest::addColumn<int>("exits");

    QTest::newRow("tab") << Leave::Tab << 1;
    QTest::newRow("backtab") << Leave::Backtab << 1;
    QTest::newRow("mouse") << Leave::Mouse << 1;
    QTest::newRow("label shortcut") << Leave::Shortcut << 1;
    QTest::newRow("program") << Leave::Other << 1;
    QTest::newRow("another window") << Leave::AnotherWindow << 0;
    QTest::newRow("popup") << Leave::Popup << 0;
}

void TestMaskedWeightEdit::exited()
{
    QFETCH(Leave, way);
    QFETCH(int, exits);

    QVERIFY(tabIn());
    QTest::keyClicks(m_box, "805");
    QString textOnExit;
    // Declared after the string so the connection dies first, even on an early return.
    QObject receiver;
    // Reads the text at the moment of the signal, so it also proves that 805 is already readable
    // when a slot runs.
    connect(m_box, &MaskedWeightEdit::exited, &receiver, [&] { textOnExit = m_box->weightText(); });
    // Created after the box was entered and filled, so it counts only what the leaving below
    // causes.
    QSignalSpy spy(m_box, &MaskedWeightEdit::exited);

    QWidget anotherWindow;
    QMenu popup;
    popup.addAction(QStringLiteral("Item"));
    switch (way) {
    case Leave::Tab:
        QTest::keyClick(m_box, Qt::Key_Tab);
        break;
    case Leave::Backtab:
        QTest::keyClick(m_box, Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case Leave::Mouse:
        QTest::mouseClick(m_other, Qt::LeftButton);
        break;
    case Leave::Shortcut:
        QTest::keyClick(m_box, Qt::Key_H, Qt::AltModifier);
        break;
    case Leave::Other:
        m_other->setFocus(Qt::OtherFocusReason);
        break;
    case Leave::AnotherWindow:
        anotherWindow.show();
        anotherWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&anotherWindow));
        break;
    case Leave::Popup:
        popup.popup(m_box->mapToGlobal(QPoint(0, m_box->height())));
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QCOMPARE(QApplication::activePopupWidget(), &popup);
        break;
    }
    // An open popup takes over the keyboard, yet the box may still report the focus, so that case
    // is exempt.
    QVERIFY(!m_box->hasFocus() || way == Leave::Popup);
    QCOMPARE(spy.count(), exits);
    if (exits > 0)
        QCOMPARE(textOnExit, QStringLiteral("805, "));

    if (exits == 0) {
        // Back in the window the visit goes on: leaving counts once and Escape still restores
        // the text of the visit's start.
        if (way == Leave::AnotherWindow) {
            m_window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        } else {
            popup.close();
        }
        // The window's return is asynchronous, so the focus is polled for before Escape is sent.
        QTRY_VERIFY(m_box->hasFocus());
        QCOMPARE(spy.count(), 0);
        QTest::keyClick(m_box, Qt::Key_Escape);
        QCOMPARE(m_box->weightText(), QStringLiteral("   , "));
        // The interrupted visit ends only here, and the total must be one: neither zero, nor two
        // for the interruption and the real leaving.
        QTest::keyClick(m_box, Qt::Key_Tab);
        QCOMPARE(spy.count(), 1);
    }
}

void TestMaskedWeightEdit::throwingSlotLeavesBoxSane()
{
    m_box->setWeightText("72,5");
    QVERIFY(tabIn());
    QTest::keyClicks(m_box, "8");
    {
        // Lives only for this block. Its destruction cuts the connection, so leaving the box later
        // does not throw again.
        QObject thrower;
        connect(m_box, &MaskedWeightEdit::exited, &thrower,
                [] { throw std::runtime_error("commit failed"); });
        // Straight to the box, past the application's report of escaped errors, so that the
        // throw comes through the box's own handler to the test.
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        // QObject::event() is public, so the call compiles whatever access the box gives its
        // override, and being virtual it still reaches the box's own handler.
        QObject *box = m_box;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, box->event(&focusOut));
    }

    // The throw did not keep the old visit open: the next one starts from the current text.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(m_box, &focusIn);
    QTest::keyClicks(m_box, "9");
    QTest::keyClick(m_box, Qt::Key_Escape);
    // The first visit began at 72,5 and typing 8 left "8  , ". Escape has to return to the latter;
    // "72 ,5" would mean the old starting text was still in use.
    QCOMPARE(m_box->weightText(), QStringLiteral("8  , "));
}

BMI_TEST_MAIN(TestMaskedWeightEdit)

#include "tst_maskedweightedit.moc"
