// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_command.h"

#include <vector>

#include "print/page_layout.h"
#include "print/page_pictures.h"
#include "print/print_job.h"
#include "print/printer.h"

namespace tovalin::print {

void print_group(Printer& printer, const slots::SlotAccess& slots, slots::SlotGroup group, QWidget* parent) {
    const PageLayout layout = page_layout(group);
    printer.set_job_name(QString::fromUtf8(kJobName));
    printer.begin(parent);
    // When begin() leaves no job, nothing is read or drawn, but end() below is still called.
    if (PrintJob* job = printer.job()) {
        const auto ids = slots::slots_of(group);
        std::vector<PagePicture> pictures;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // A slot with no picture is skipped, yet layout stays indexed by slot position, so
            // each later picture keeps its own rectangle.
            if (slots::SharedPicture bytes = slots.shared_picture(ids[i]))
                pictures.push_back({std::move(bytes), layout[i]});
        }
        job->print(std::move(pictures));
    }
    printer.end();
}

}  // namespace tovalin::print
