// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/controls.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace tovalin::forms {

// The style paints the button with no text or icon, so the icon is never drawn. The saved label is
// then drawn centred and word-wrapped inside the style's contents rectangle, in the palette's
// button text colour, greyed when disabled.
void Button::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString label = option.text;
    // The style draws the bevel and the focus frame; the text is ours.
    option.text.clear();
    option.icon = {};
    painter.drawControl(QStyle::CE_PushButton, option);
    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The label is shifted by the style's own offsets while the button is down or checked, so it
    // moves with the pressed bevel.
    if (isDown() || isChecked())
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, option.palette, isEnabled(), label,
                         QPalette::ButtonText);
}

}  // namespace tovalin::forms
