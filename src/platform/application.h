#pragma once

#include <QApplication>

namespace platform {

// The application object: reports errors that escape event handlers, keeps
// the user's number separators current and raises the shutdown flag.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

protected:
    bool event(QEvent *event) override;
};

} // namespace platform
