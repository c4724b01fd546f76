// SPDX-License-Identifier: GPL-3.0-or-later
#include "cups_fixture.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace tovalin::test {

// Polls CUPS every 50 ms for at most 1200 rounds, about a minute, rebuilding the list each round;
// if fewer than `at_least` jobs ever appear, it returns what the last round saw, and with
// `at_least` 0 it returns after the first round.
std::vector<Job> completed_jobs(const std::string& queue, std::size_t at_least) {
    std::vector<Job> jobs;
    for (int attempt = 0; attempt < 1200; ++attempt) {
        cups_job_t* list = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, queue.c_str(), 0, CUPS_WHICHJOBS_COMPLETED);
        jobs.clear();
        // A job without a title gets an empty one.
        for (int i = 0; i < n; ++i) jobs.push_back({list[i].id, list[i].title ? list[i].title : "", list[i].dest});
        cupsFreeJobs(n, list);
        if (jobs.size() >= at_least) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Sorting by id gives the oldest first without relying on the order CUPS lists jobs in.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    return jobs;
}

std::filesystem::path spooled_document(const std::filesystem::path& spool, int job_id) {
    char name[32];
    // Job 42 gives "d00042-001", the first document the scheduler kept for that job.
    std::snprintf(name, sizeof name, "d%05d-001", job_id);
    return spool / name;
}

// Asks the local scheduler for every attribute of the job, as the current user. Only named
// attributes of the job group are kept, each written out as text and cut to fit 1024 bytes. A
// failed request is reported with CUPS's last error.
std::map<std::string, std::string> job_attributes(int job_id) {
    std::map<std::string, std::string> attributes;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        if (ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a)) continue;
        char value[1024];
        ippAttributeString(a, value, sizeof value);
        attributes[ippGetName(a)] = value;
    }
    EXPECT_TRUE(response) << "no attributes of job " << job_id << ": " << cupsLastErrorString();
    ippDelete(response);
    return attributes;
}

std::pair<double, double> printable_offset(const std::filesystem::path& ppd_path) {
    std::ifstream ppd(ppd_path);
    std::vector<std::string> lines;
    std::string paper = "A4";
    // Reads everything first, because the default page size may come after the lines that describe
    // that paper.
    for (std::string line; std::getline(ppd, line);) {
        if (line.rfind("*DefaultPageSize:", 0) == 0) {
            // Skips the 17 characters of "*DefaultPageSize:"; the stream then skips spaces and
            // takes one word.
            std::istringstream(line.substr(17)) >> paper;
        }
        lines.push_back(std::move(line));
    }
    double llx = -1, ury = -1, height = -1, ignore = 0;
    for (const std::string& line : lines) {
        const auto quote = line.find('"');
        if (quote == std::string::npos) continue;
        std::istringstream values(line.substr(quote + 1));
        // These values follow the quote: llx lly urx ury in points for ImageableArea, width and
        // height for PaperDimension.
        if (line.rfind("*ImageableArea " + paper + "/", 0) == 0) values >> llx >> ignore >> ignore >> ury;
        if (line.rfind("*PaperDimension " + paper + "/", 0) == 0) values >> ignore >> height;
    }
    EXPECT_GE(llx, 0) << "no " << paper << " imageable area in " << ppd_path;
    EXPECT_GT(height, 0) << "no " << paper << " paper dimension in " << ppd_path;
    constexpr double mm_per_pt = 25.4 / 72;
    // The PPD's origin is the bottom left, so the top offset is height minus ury. For example, llx
    // 18, height 842 and ury 824 give 6.35 mm by 6.35 mm.
    return {llx * mm_per_pt, (height - ury) * mm_per_pt};
}

}  // namespace tovalin::test
