// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_command.h"

#include <QCoreApplication>
#include <optional>

#include "picture/jpeg_as_is.h"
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
        slots::Picture bytes = slots.picture(ids[i]);
        // A JPEG goes in as its file holds it where the document can carry
        // it; anything else is decoded for its rectangle.
        std::optional<picture::JpegAsIs> as_is;
        if (printer.job()->takes_jpegs_as_they_are())
            if (auto found = picture::jpeg_as_is(bytes)) as_is = *found;
        std::optional<picture::Bitmap> pixels;
        if (!as_is) {
            picture::DecodeOptions options;
            options.target = embed_target(layout[i]);
            if (auto image = picture::decode(bytes, options)) pixels = std::move(image->pixels);
            bytes = {};
        }
        // The progress window repaints and "中止打印" takes effect here.
        QCoreApplication::processEvents();
        PrintJob* job = printer.job();
        if (!job) break;
        if (as_is)
            job->draw_as_is(std::move(bytes), *as_is, layout[i]);
        else if (pixels)
            job->draw(std::move(*pixels), layout[i]);
    }
    printer.end();
}

}  // namespace tovalin::print
