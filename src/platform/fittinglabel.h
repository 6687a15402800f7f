#pragma once

#include "platform/colorlabel.h"

namespace platform {

// A label of fixed size whose font grows or shrinks until its text fills it.
class FittingLabel : public ColorLabel {
    Q_OBJECT

public:
    explicit FittingLabel(QWidget *parent = nullptr);

    void setFittedText(const QString &text);
};

} // namespace platform
