// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_command.h"

#include <QCoreApplication>

#include "picture/picture.h"
#include "print/page_layout.h"
#include "print/print_job.h"
#include "print/printer.h"

namespace tovalin::print {

void print_group(Printer& printer, const slots::SlotAccess& slots, slots::SlotGroup group, QWidget* parent) {
    const PageLayout layout = page_layout(group);
    printer.set_job_name(QString::fromUtf8(kJobName));
    printer.begin(parent);
    const auto ids = slots::slots_of(group);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // A closed job makes every later step do nothing; stopping here
        // spares the decoding and shows the same.
        if (!printer.is_open()) break;
        picture::Result<picture::Image> image = picture::Error::UnknownFormat;
        {
            const slots::Picture bytes = slots.picture(ids[i]);
            picture::DecodeOptions options;
            options.target = embed_target(layout[i]);
            image = picture::decode(bytes, options);
        }
        // The progress window repaints and "中止打印" takes effect here.
        QCoreApplication::processEvents();
        PrintJob* job = printer.job();
        if (!job) break;
        if (!image) continue;
        job->draw(std::move(image->pixels), layout[i]);
    }
    printer.end();
}

}  // namespace tovalin::print
