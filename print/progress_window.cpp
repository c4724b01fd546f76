// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/progress_window.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalin::print {

ProgressWindow::ProgressWindow(const QString& job_name, const QString& destination, std::function<void()> on_abort,
                               QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), on_abort_(std::move(on_abort)) {
    setWindowTitle(QStringLiteral("正在进行打印，请稍候 ......"));
    // A window of its own, but its texts in the font of the window that
    // prints, Chinese forms and all.
    if (parent) setFont(parent->font());
    // The program's other windows take no input while a job is open, but
    // they are not disabled: they keep their state and are not drawn greyed
    // out. Modality without exec(): the job's own loop handles the events.
    setWindowModality(Qt::ApplicationModal);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("打印作业名："), new QLabel(job_name));
    form->addRow(QStringLiteral("打印目的："), new QLabel(destination));
    // A job is one copy of one page as far as the program draws it; the
    // driver makes any further copies.
    form->addRow(QStringLiteral("已打印份数："), new QLabel(QStringLiteral("1")));
    form->addRow(QStringLiteral("当前页号："), new QLabel(QStringLiteral("1")));

    auto* button = new QPushButton(QStringLiteral("中止打印"));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this] {
        if (on_abort_) on_abort_();
    });

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(button, 0, Qt::AlignHCenter);
    // Wide enough for the caption to read in full in the title bar, beside
    // what a title bar puts there: an icon, three buttons and the gaps
    // between them, about five times as wide as the bar is high. (Under
    // openbox the caption reads in full from 250 pixels on, in a window
    // whose default font gives it 147.)
    const int bar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int caption = fontMetrics().horizontalAdvance(windowTitle()) + 5 * bar;
    setFixedSize(std::max(sizeHint().width(), caption), sizeHint().height());
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    // The job hides the window when it ends; a close can only come from the
    // window manager while the job runs, and stops it like the button.
    if (on_abort_) on_abort_();
    event->accept();
}

}  // namespace tovalin::print
