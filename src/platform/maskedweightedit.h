#pragma once

#include <QClipboard>
#include <QLineEdit>

class QContextMenuEvent;
class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

namespace platform {

// Weight entry with three digit places, a fixed comma and one decimal place. A point, typed or
// pasted, is taken as the decimal mark, as the comma is.
class MaskedWeightEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit MaskedWeightEdit(QWidget *parent = nullptr);

    // All five places, blanks as spaces and the comma kept; an untouched box reads "   , ".
    QString weightText() const;
    // The text before the first comma fills the places before the fixed comma from the left,
    // the text after it the place behind; surplus is dropped and non-digits stay blank.
    void setWeightText(const QString &text);

signals:
    // The focus went to another control of the window; an inactive window or a popup does not
    // count.
    void exited();

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void keepPlaces();
    void pasteFrom(QClipboard::Mode mode);

    QString m_focusInText;
    // The last text whose places were all where the mask puts them.
    QString m_placesHeld;
    bool m_entered = false;
};

} // namespace platform
