#include "platform/maskedweightedit.h"

#include "platform/asciitext.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QValidator>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>

namespace platform {

namespace {

// Optional digit places, so that setText() puts a blank exactly where the blank character is.
constexpr auto InputMask = "000,0;_";
constexpr QChar Blank = u'_';
constexpr QChar Comma = u',';
// Keyboards and other programs often give a point as the decimal mark.
constexpr QChar Point = u'.';
constexpr qsizetype WholePlaces = 3;
constexpr qsizetype DecimalPlace = WholePlaces + 1;

QString withCommas(QString text)
{
    return text.replace(Point, Comma);
}

bool isPlainEscape(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
}

// The mask's digit places take any script's digits. Pasted text passes the mask but not the key
// filter; this refuses it whole, so the box keeps what it held, as it does for a typed one.
class AsciiDigitsOnly : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &text, int &) const override
    {
        const bool foreign =
            std::ranges::any_of(text, [](QChar c) { return c.isNumber() && !isAsciiDigit(c); });
        return foreign ? Invalid : Acceptable;
    }
};

// Holds back what a widget tells assistive technology of its caret and selection while it lives;
// everything else goes on as usual.
class CaretUntold {
public:
    explicit CaretUntold(const QWidget *widget)
        : m_outer(QAccessible::installUpdateHandler(pass))
    {
        s_widget = widget;
        s_outer = m_outer;
    }
    ~CaretUntold()
    {
        QAccessible::installUpdateHandler(m_outer);
        s_widget = nullptr;
        s_outer = nullptr;
    }
    CaretUntold(const CaretUntold &) = delete;
    CaretUntold &operator=(const CaretUntold &) = delete;

private:
    static void pass(QAccessibleEvent *event)
    {
        const bool caret = event->type() == QAccessible::TextCaretMoved ||
                           event->type() == QAccessible::TextSelectionChanged;
        if (caret && event->object() == s_widget)
            return;
        if (s_outer)
            s_outer(event);
        else if (QPlatformAccessibility *platform =
                     QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->notifyAccessibilityUpdate(event);
    }

    static inline const QWidget *s_widget = nullptr;
    static inline QAccessible::UpdateHandler s_outer = nullptr;
    QAccessible::UpdateHandler m_outer;
};

} // namespace

MaskedWeightEdit::MaskedWeightEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setInputMask(QString::fromLatin1(InputMask));
    setValidator(new AsciiDigitsOnly(this));
    m_focusInText = weightText();
    m_placesHeld = displayText();
    connect(this, &QLineEdit::textChanged, this, &MaskedWeightEdit::keepPlaces);
}

void MaskedWeightEdit::keepPlaces()
{
    // Qt's undo and redo of a word deletion can shift a masked text and move the comma out of
    // its place; such a step is refused and the box keeps what it held.
    const QString shown = displayText();
    if (shown.size() == DecimalPlace + 1 && shown.at(WholePlaces) == Comma) {
        m_placesHeld = shown;
        return;
    }
    setText(m_placesHeld);
}

QString MaskedWeightEdit::weightText() const
{
    // text() drops the blanks; displayText() keeps every place.
    QString places = displayText();
    for (qsizetype i = 0; i < places.size(); ++i) {
        if (i != WholePlaces && !isAsciiDigit(places.at(i)))
            places[i] = u' ';
    }
    return places;
}

void MaskedWeightEdit::setWeightText(const QString &text)
{
    // Compose all five places here: setText() alone would stream surplus digits past the comma.
    QString places(DecimalPlace + 1, Blank);
    places[WholePlaces] = Comma;

    const qsizetype comma = text.indexOf(Comma);
    const QStringView whole = comma < 0 ? QStringView(text) : QStringView(text).left(comma);
    for (qsizetype i = 0; i < std::min(whole.size(), WholePlaces); ++i) {
        if (isAsciiDigit(whole.at(i)))
            places[i] = whole.at(i);
    }
    if (comma >= 0 && comma + 1 < text.size() && isAsciiDigit(text.at(comma + 1)))
        places[DecimalPlace] = text.at(comma + 1);

    setText(places);
}

bool MaskedWeightEdit::event(QEvent *event)
{
    // Claim Escape before a window shortcut or a dialog can take it.
    if (event->type() == QEvent::ShortcutOverride &&
        isPlainEscape(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void MaskedWeightEdit::focusInEvent(QFocusEvent *event)
{
    // Qt tells assistive technology of the focus only after this event, in which the mask and
    // the selection move the caret; a screen reader would take that caret for where the user
    // went and leave out the box's label. It learns the caret and selection with the focus.
    const CaretUntold untold(this);
    QLineEdit::focusInEvent(event);
    // Coming back from another window or a popup is not a new visit.
    if (!m_entered) {
        m_entered = true;
        m_focusInText = weightText();
    }
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    // A window that opens or comes back to the front hands its focus on with this reason; the
    // user then types at once, so the preloaded text must not hold the cursor at its end.
    case Qt::ActiveWindowFocusReason:
        // With a mask QLineEdit only puts the cursor on the first blank; select all instead so
        // the first digit typed starts the weight afresh.
        selectAll();
        break;
    default:
        break;
    }
}

void MaskedWeightEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        // Bookkeeping first: a slot may throw.
        m_entered = false;
        emit exited();
        break;
    default:
        break;
    }
}

void MaskedWeightEdit::keyPressEvent(QKeyEvent *event)
{
    if (isPlainEscape(event)) {
        setWeightText(m_focusInText);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    // Shortcuts (Ctrl+A, Ctrl+Z, ...) may carry their letter as text; they are not typing.
    const bool shortcut =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.front().isPrint();
    if (printable && !shortcut && typed.contains(Point)) {
        // The mask knows only its comma; a point goes on as a comma key.
        QKeyEvent comma(
            event->type(), event->key() == Qt::Key_Period ? Qt::Key_Comma : event->key(),
            event->modifiers(), withCommas(typed), event->isAutoRepeat(), ushort(event->count()));
        keyPressEvent(&comma);
        event->setAccepted(comma.isAccepted());
        return;
    }
    // The mask would take the blank character and foreign digits; swallow them like any other
    // refused character.
    if (printable && !shortcut &&
        !std::ranges::all_of(typed, [](QChar c) { return isAsciiDigit(c) || c == Comma; })) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void MaskedWeightEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The X selection, pasted with the middle button where the system has one; the press has
    // put the cursor.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        pasteFrom(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void MaskedWeightEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's Paste entry, known by the shortcut it names whatever the language of its text.
    const QString pasteKeys =
        u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction *entry : menu->actions()) {
        if (!entry->text().endsWith(pasteKeys))
            continue;
        disconnect(entry, &QAction::triggered, nullptr, nullptr);
        connect(entry, &QAction::triggered, this, [this] { pasteFrom(QClipboard::Clipboard); });
    }
    menu->popup(event->globalPos());
}

void MaskedWeightEdit::pasteFrom(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    const QString text = QGuiApplication::clipboard()->text(mode);
    // As Qt's own paste: nothing to insert and nothing selected leaves the box alone.
    if (text.isEmpty() && !hasSelectedText())
        return;
    insert(withCommas(text));
}

} // namespace platform
