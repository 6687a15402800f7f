#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs a callback once the window has been painted for the first time. The
// callback is queued, so the whole paint pass, children and the flush to the
// screen included, has finished when it runs.
class FirstPaint : public QObject {
    Q_OBJECT

public:
    FirstPaint(QWidget *window, std::function<void()> then);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *const m_window;
    std::function<void()> m_then;
};
