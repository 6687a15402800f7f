#pragma once

#include "platform/processstate.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class QEvent;

namespace platform {

// While a handler waits (a tone that sounds), the user's keys and clicks wait too: they are kept
// back and handled in order once the outermost running handler has finished, so that no handler
// runs inside another. Paint, timer and the other window events go on meanwhile; closing a window
// is not held, so that it can end the wait.
class HeldInput : public QObject {
    Q_OBJECT

public:
    // Marks one of the program's event handlers while it runs.
    class RunningHandler {
    public:
        RunningHandler();
        ~RunningHandler();
        RunningHandler(const RunningHandler &) = delete;
        RunningHandler &operator=(const RunningHandler &) = delete;
    };

    // Input to the windows is held while one of these lives.
    class HoldInput {
    public:
        HoldInput();
        ~HoldInput();
        HoldInput(const HoldInput &) = delete;
        HoldInput &operator=(const HoldInput &) = delete;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HeldInput() = default;
    static HeldInput &instance();
    void releaseWhenIdle();
    // Nothing running, nothing held, no filter installed.
    void forgetAll();
    static const ProcessState::Registration freshState;

    int m_handlers = 0;
    int m_holds = 0;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

} // namespace platform
