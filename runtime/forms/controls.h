// SPDX-License-Identifier: GPL-3.0-or-later
// The push button of window tables. The picture box has its own file; the
// two non-visual components are the printer (print/printer.h) and the drop
// target (slots/drop_target.h).
#pragma once

#include <QPushButton>

namespace tovalin::forms {

// A push button whose text is centred and wraps onto as many lines as it
// needs, which QPushButton's own label does not do.
class Button : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tovalin::forms
