// The weight box under any sequence of edits a user or the program can make: texts set by the
// program, typing, editing keys, clipboard, undo, mouse clicks and focus changes. Whatever
// happens, weightText() keeps its five places: three digits or blanks, the comma, one digit or
// blank; setWeightText() puts each digit of a text in its own place, and setting the text the
// box reads back changes nothing.
//
// The input is a list of operations, one byte each (some followed by an argument), chosen so
// that plain text is a meaningful input: printable ASCII is typed as it is.

#include "fuzzsupport.h"

#include "platform/maskedweightedit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using platform::MaskedWeightEdit;

namespace {

// Operation codes below 0x20 and 0x7f; the rest of ASCII is typed, bytes from 0x80 on arrive
// as key events carrying that Latin-1 character (superscript digits, signs, letters).
enum Op : std::uint8_t {
    SetWeightText = 0x01, // length byte, then that many bytes of UTF-8
    Home = 0x02,
    End = 0x03,
    Left = 0x04,
    Right = 0x05,
    FocusBox = 0x06,   // reason byte
    FocusOther = 0x07, // reason byte
    Backspace = 0x08,
    Tab = 0x09, // to whatever has the focus, as the keyboard would
    Return = 0x0a,
    CtrlBackspace = 0x0b,
    CtrlDelete = 0x0c,
    Clear = 0x0d,
    MouseClick = 0x0e, // x byte
    TypeText = 0x0f,   // length byte, then UTF-8 sent as one key event's text
    Paste = 0x10,      // length byte, then UTF-8 put on the clipboard, then Ctrl+V
    Undo = 0x11,
    Redo = 0x12,
    SelectAllKey = 0x13,
    ShiftLeft = 0x14,
    ShiftRight = 0x15,
    Cut = 0x16,
    Copy = 0x17,
    Backtab = 0x18,
    SetCursor = 0x19,    // position byte
    SetSelection = 0x1a, // start byte, length byte (signed)
    Escape = 0x1b,
    ShiftHome = 0x1c,
    ShiftEnd = 0x1d,
    CtrlLetterText = 0x1e, // Ctrl with a letter as its text, as some platforms send it
    SelectAll = 0x1f,
    Delete = 0x7f,
};

constexpr std::size_t MaxOperations = 256;

constexpr std::array<Qt::FocusReason, 8> FocusReasons = {
    Qt::MouseFocusReason,        Qt::TabFocusReason,   Qt::BacktabFocusReason,
    Qt::ActiveWindowFocusReason, Qt::PopupFocusReason, Qt::ShortcutFocusReason,
    Qt::MenuBarFocusReason,      Qt::OtherFocusReason,
};

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// What setWeightText() must make of a text, as properties rather than a second reading: every
// ASCII digit among the first three characters before the first comma lands in its own place,
// and so does one right after that comma; no place shows a digit the text does not have there.
// Places count UTF-16 units, as QString does. Empty when they hold, else what broke.
QString brokenReading(const QString &text, const QString &weight)
{
    const qsizetype comma = text.indexOf(u',');
    const QString whole = comma < 0 ? text : text.left(comma);
    const QString fraction = comma < 0 ? QString() : text.mid(comma + 1, 1);
    auto own = [](const QString &part, qsizetype at) {
        return at < part.size() && isAsciiDigit(part.at(at)) ? part.at(at) : u' ';
    };
    for (qsizetype place = 0; place < 3; ++place) {
        if (weight.at(place) != own(whole, place))
            return QStringLiteral("whole place %1").arg(place);
    }
    if (weight.at(4) != own(fraction, 0))
        return QStringLiteral("the decimal place");
    return {};
}

bool wellFormed(const QString &weight)
{
    if (weight.size() != 5 || weight.at(3) != u',')
        return false;
    for (qsizetype i = 0; i < weight.size(); ++i) {
        if (i != 3 && !isAsciiDigit(weight.at(i)) && weight.at(i) != u' ')
            return false;
    }
    return true;
}

// Warnings such as "Keyboard event not accepted" would flood the fuzzer's output.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        qt_message_output(type, context, message);
}

struct Harness {
    QApplication *app = nullptr;
    QWidget *window = nullptr;
    QLineEdit *other = nullptr;
};

// Built once and never torn down: at exit Qt's own statics, the platform plugin's among them, go
// before a static of ours would, and a window destroyed after them crashes.
Harness &harness()
{
    static Harness *const h = [] {
        qInstallMessageHandler(quietHandler);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_maskedweightedit";
        static char *argv[] = {name, nullptr};
        auto *created = new Harness;
        created->app = new QApplication(argc, argv);

        // The box gets a window and a neighbour to take the focus from and give it to, as in
        // the main window.
        created->window = new QWidget;
        created->window->resize(300, 60);
        created->other = new QLineEdit(created->window);
        created->other->setGeometry(160, 10, 120, 30);
        created->window->show();
        created->window->activateWindow();
        if (!QTest::qWaitForWindowActive(created->window)) {
            std::fprintf(stderr, "the window never became active\n");
            std::abort();
        }
        return created;
    }();
    return *h;
}

void ctrlKey(QWidget *target, Qt::Key key, char letter,
             Qt::KeyboardModifiers extra = Qt::NoModifier)
{
    // X11 and Windows send Ctrl+letter with the control character as its text.
    const QString text{QChar(char16_t(letter - 'a' + 1))};
    QTest::sendKeyEvent(QTest::Click, target, key, text, Qt::ControlModifier | extra);
}

class Session {
public:
    Session(Harness &h, const std::uint8_t *data, std::size_t size)
        : m_h(h)
        , m_in(data, size)
    {
    }

    void run()
    {
        m_h.other->setFocus(Qt::OtherFocusReason);
        // A fresh box per input keeps every run independent of the ones before.
        MaskedWeightEdit box(m_h.window);
        m_box = &box;
        box.setGeometry(10, 10, 120, 30);
        box.show();
        FUZZ_CHECK(box.weightText() == QStringLiteral("   , "),
                   QStringLiteral("an untouched box reads ") + fuzz::visible(box.weightText()));

        for (std::size_t n = 0; n < MaxOperations && !m_in.atEnd(); ++n) {
            step(m_in.byte());
            FUZZ_CHECK(wellFormed(m_box->weightText()), describe());
        }
        // For reading a kept input: what it did and where the box ended.
        static const bool trace = qEnvironmentVariableIsSet("FUZZ_TRACE");
        if (trace)
            std::fprintf(stderr, "%s\n", describe().toUtf8().constData());
        m_box = nullptr;
    }

private:
    QWidget *keyTarget() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus : m_box;
    }

    QString text(std::size_t maxLength)
    {
        return QString::fromUtf8(m_in.bytes(m_in.byte() % (maxLength + 1)));
    }

    void key(Qt::Key code, Qt::KeyboardModifiers modifiers, const char *name)
    {
        m_log << QString::fromLatin1(name);
        QTest::keyClick(m_box, code, modifiers);
    }

    void step(std::uint8_t op)
    {
        switch (op) {
        case SetWeightText: {
            const QString t = text(15);
            m_log << QStringLiteral("setWeightText(%1)").arg(fuzz::visible(t));
            m_box->setWeightText(t);
            const QString weight = m_box->weightText();
            FUZZ_CHECK(wellFormed(weight), describe());
            const QString broken = brokenReading(t, weight);
            FUZZ_CHECK(broken.isEmpty(), describe() + QStringLiteral(": wrong ") + broken);
            // The box reads its own text back unchanged.
            m_log << QStringLiteral("setWeightText(weightText())");
            m_box->setWeightText(weight);
            FUZZ_CHECK(m_box->weightText() == weight, describe());
            break;
        }
        case Home:
            return key(Qt::Key_Home, Qt::NoModifier, "Home");
        case End:
            return key(Qt::Key_End, Qt::NoModifier, "End");
        case Left:
            return key(Qt::Key_Left, Qt::NoModifier, "Left");
        case Right:
            return key(Qt::Key_Right, Qt::NoModifier, "Right");
        case ShiftLeft:
            return key(Qt::Key_Left, Qt::ShiftModifier, "Shift+Left");
        case ShiftRight:
            return key(Qt::Key_Right, Qt::ShiftModifier, "Shift+Right");
        case ShiftHome:
            return key(Qt::Key_Home, Qt::ShiftModifier, "Shift+Home");
        case ShiftEnd:
            return key(Qt::Key_End, Qt::ShiftModifier, "Shift+End");
        case Backspace:
            return key(Qt::Key_Backspace, Qt::NoModifier, "Backspace");
        case Delete:
            return key(Qt::Key_Delete, Qt::NoModifier, "Delete");
        case CtrlBackspace:
            return key(Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace");
        case CtrlDelete:
            return key(Qt::Key_Delete, Qt::ControlModifier, "Ctrl+Delete");
        case Return:
            return key(Qt::Key_Return, Qt::NoModifier, "Return");
        case Escape:
            return key(Qt::Key_Escape, Qt::NoModifier, "Escape");
        case Tab:
            m_log << QStringLiteral("Tab");
            QTest::keyClick(keyTarget(), Qt::Key_Tab);
            break;
        case Backtab:
            m_log << QStringLiteral("Backtab");
            QTest::keyClick(keyTarget(), Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        case FocusBox:
        case FocusOther: {
            const Qt::FocusReason reason = FocusReasons[m_in.byte() % FocusReasons.size()];
            QWidget *target = op == FocusBox ? static_cast<QWidget *>(m_box) : m_h.other;
            m_log << QStringLiteral("%1 focus, reason %2")
                         .arg(op == FocusBox ? QStringLiteral("box") : QStringLiteral("other"))
                         .arg(int(reason));
            target->setFocus(reason);
            break;
        }
        case Clear:
            m_log << QStringLiteral("clear()");
            m_box->clear();
            break;
        case SelectAll:
            m_log << QStringLiteral("selectAll()");
            m_box->selectAll();
            break;
        case MouseClick: {
            const int x = m_in.byte() % (m_box->width() + 1);
            m_log << QStringLiteral("click at %1").arg(x);
            QTest::mouseClick(m_box, Qt::LeftButton, Qt::NoModifier,
                              QPoint(x, m_box->height() / 2));
            break;
        }
        case TypeText: {
            const QString t = text(4);
            m_log << QStringLiteral("key with text %1").arg(fuzz::visible(t));
            QTest::sendKeyEvent(QTest::Click, m_box, Qt::Key_unknown, t, Qt::NoModifier);
            break;
        }
        case Paste: {
            const QString t = text(15);
            m_log << QStringLiteral("paste %1").arg(fuzz::visible(t));
            QGuiApplication::clipboard()->setText(t);
            ctrlKey(m_box, Qt::Key_V, 'v');
            break;
        }
        case Undo:
            m_log << QStringLiteral("Ctrl+Z");
            ctrlKey(m_box, Qt::Key_Z, 'z');
            break;
        case Redo:
            m_log << QStringLiteral("Ctrl+Shift+Z");
            ctrlKey(m_box, Qt::Key_Z, 'z', Qt::ShiftModifier);
            break;
        case SelectAllKey:
            m_log << QStringLiteral("Ctrl+A");
            ctrlKey(m_box, Qt::Key_A, 'a');
            break;
        case Cut:
            m_log << QStringLiteral("Ctrl+X");
            ctrlKey(m_box, Qt::Key_X, 'x');
            break;
        case Copy:
            m_log << QStringLiteral("Ctrl+C");
            ctrlKey(m_box, Qt::Key_C, 'c');
            break;
        case CtrlLetterText: {
            const char letter = char('a' + m_in.byte() % 26);
            m_log << QStringLiteral("Ctrl+%1 with text").arg(QLatin1Char(letter));
            QTest::keyClick(m_box, letter, Qt::ControlModifier);
            break;
        }
        case SetCursor: {
            const int position = m_in.byte() % 8;
            m_log << QStringLiteral("setCursorPosition(%1)").arg(position);
            m_box->setCursorPosition(position);
            break;
        }
        case SetSelection: {
            const int start = m_in.byte() % 8;
            const int length = static_cast<std::int8_t>(m_in.byte()) % 8;
            m_log << QStringLiteral("setSelection(%1, %2)").arg(start).arg(length);
            m_box->setSelection(start, length);
            break;
        }
        default:
            if (op >= 0x20 && op < 0x7f) {
                m_log << QStringLiteral("type '%1'").arg(QLatin1Char(char(op)));
                QTest::keyClick(m_box, char(op));
            } else if (op >= 0x80) {
                const QString t{QChar(char16_t(op))};
                m_log << QStringLiteral("key with text %1").arg(fuzz::visible(t));
                QTest::sendKeyEvent(QTest::Click, m_box, Qt::Key_unknown, t, Qt::NoModifier);
            } else {
                m_log << QStringLiteral("nothing");
            }
            break;
        }
    }

    QString describe() const
    {
        return QStringLiteral("after %1 weightText() is %2 (displayText() %3)")
            .arg(m_log.join(QStringLiteral(", ")), fuzz::visible(m_box->weightText()),
                 fuzz::visible(m_box->displayText()));
    }

    Harness &m_h;
    fuzz::ByteReader m_in;
    MaskedWeightEdit *m_box = nullptr;
    QStringList m_log;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Session(harness(), data, size).run();
    // Updates and deferred deletions the edits posted; left alone they would pile up.
    QCoreApplication::processEvents();
    return 0;
}
