// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/printer_port.h"

#include <cups/cups.h>

#include <QLibrary>

namespace tovalin::print {

namespace {

// A device URI may carry a user name and password (ipp://user:pw@host/...);
// the progress window shows the rest.
QString without_user_info(const QString& uri) {
    const qsizetype scheme_end = uri.indexOf(QStringLiteral("://"));
    if (scheme_end < 0) return uri;
    const qsizetype host_start = scheme_end + 3;
    const qsizetype path_start = uri.indexOf(QLatin1Char('/'), host_start);
    const qsizetype at = uri.lastIndexOf(QLatin1Char('@'), path_start < 0 ? -1 : path_start);
    if (at < host_start || (path_start >= 0 && at > path_start)) return uri;
    return uri.left(host_start) + uri.mid(at + 1);
}

}  // namespace

// CUPS is opened here, not linked: with it come some twenty libraries
// (TLS, Kerberos, service discovery) whose loading and constructors cost
// every start of the program more than the rest of its start-up. By the time
// a job has a printer, Qt's own CUPS support has loaded it anyway.
namespace {
QLibrary& cups_library() {
    static QLibrary cups(QStringLiteral("cups"), 2);
    return cups;
}
}  // namespace

QString port_of(const QString& printer_name) {
    using GetNamedDest = cups_dest_t* (*)(http_t*, const char*, const char*);
    using GetOption = const char* (*)(const char*, int, cups_option_t*);
    using FreeDests = void (*)(int, cups_dest_t*);
    QLibrary& cups = cups_library();
    const auto get_dest = reinterpret_cast<GetNamedDest>(cups.resolve("cupsGetNamedDest"));
    const auto get_option = reinterpret_cast<GetOption>(cups.resolve("cupsGetOption"));
    const auto free_dests = reinterpret_cast<FreeDests>(cups.resolve("cupsFreeDests"));
    if (!get_dest || !get_option || !free_dests) return {};

    cups_dest_t* dest = get_dest(CUPS_HTTP_DEFAULT, printer_name.toUtf8().constData(), nullptr);
    if (!dest) return {};
    const char* uri = get_option("device-uri", dest->num_options, dest->options);
    if (!uri) uri = get_option("printer-uri-supported", dest->num_options, dest->options);
    const QString port = uri ? without_user_info(QString::fromUtf8(uri)) : QString();
    free_dests(1, dest);
    return port;
}

std::optional<QString> submit_to_cups(const QString& printer, const QString& title,
                                      const std::vector<CupsOption>& options, const std::atomic<bool>& withdrawn,
                                      const std::function<std::optional<QString>(const SendPiece&)>& produce) {
    using CreateJob = int (*)(http_t*, const char*, const char*, int, cups_option_t*);
    using StartDocument = http_status_t (*)(http_t*, const char*, int, const char*, const char*, int);
    using WriteRequestData = http_status_t (*)(http_t*, const char*, size_t);
    using FinishDocument = ipp_status_t (*)(http_t*, const char*);
    using CancelJob = ipp_status_t (*)(http_t*, const char*, int, int);
    using LastErrorString = const char* (*)();
    QLibrary& cups = cups_library();
    const auto create_job = reinterpret_cast<CreateJob>(cups.resolve("cupsCreateJob"));
    const auto start_document = reinterpret_cast<StartDocument>(cups.resolve("cupsStartDocument"));
    const auto write_data = reinterpret_cast<WriteRequestData>(cups.resolve("cupsWriteRequestData"));
    const auto finish_document = reinterpret_cast<FinishDocument>(cups.resolve("cupsFinishDocument"));
    const auto cancel_job = reinterpret_cast<CancelJob>(cups.resolve("cupsCancelJob2"));
    const auto last_error_string = reinterpret_cast<LastErrorString>(cups.resolve("cupsLastErrorString"));
    if (!create_job || !start_document || !write_data || !finish_document || !cancel_job || !last_error_string)
        return QStringLiteral("CUPS (libcups2) could not be loaded");
    const auto words = [&] {
        const char* said = last_error_string();
        return QString::fromUtf8(said ? said : "");
    };

    if (withdrawn.load()) return std::nullopt;
    std::vector<cups_option_t> list;
    for (const CupsOption& o : options)
        list.push_back({const_cast<char*>(o.name.constData()), const_cast<char*>(o.value.constData())});
    const QByteArray queue = printer.section(QLatin1Char('/'), 0, 0).toUtf8(), name = title.toUtf8();
    const int job = create_job(CUPS_HTTP_DEFAULT, queue.constData(), name.constData(), static_cast<int>(list.size()),
                               list.empty() ? nullptr : list.data());
    if (job <= 0) return words();
    if (start_document(CUPS_HTTP_DEFAULT, queue.constData(), job, name.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        finish_document(CUPS_HTTP_DEFAULT, queue.constData());
        return words();
    }
    // Each piece is a chance to hear a withdrawal while a large document
    // goes to a slow server.
    const std::optional<QString> failure = produce([&](std::span<const char> piece) -> std::optional<QString> {
        if (withdrawn.load()) return QStringLiteral("withdrawn");
        if (write_data(CUPS_HTTP_DEFAULT, piece.data(), piece.size()) != HTTP_STATUS_CONTINUE) return words();
        return std::nullopt;
    });
    const bool taken = finish_document(CUPS_HTTP_DEFAULT, queue.constData()) < IPP_STATUS_ERROR_BAD_REQUEST;
    if (withdrawn.load()) {
        // Even once the queue has the whole document, cancelling takes the
        // job off it unless the printer has begun it.
        cancel_job(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        return std::nullopt;
    }
    if (failure) {
        // A document that could not be made must not print in part.
        if (taken) cancel_job(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        return failure;
    }
    if (!taken) return words();
    return std::nullopt;
}

}  // namespace tovalin::print
