// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/pdf_catalogue.h"

#include <qpdf/qpdf-c.h>

#include <QLibrary>

namespace tovalin::print {

namespace {

// libqpdf is opened when a file is printed, not linked: with it come TLS and
// its libraries, whose loading every start of the program would pay for a
// feature most runs never use. Its C interface resolves by name.
struct Qpdf {
    // Each pointer's type is taken from the header's declaration, so the resolved symbols are
    // called with the signatures qpdf-c.h gives them.
    decltype(&qpdf_init) init = nullptr;
    decltype(&qpdf_cleanup) cleanup = nullptr;
    decltype(&qpdf_set_suppress_warnings) suppress_warnings = nullptr;
    decltype(&qpdf_read_memory) read_memory = nullptr;
    decltype(&qpdf_has_error) has_error = nullptr;
    decltype(&qpdf_get_error) get_error = nullptr;
    decltype(&qpdf_get_error_full_text) error_text = nullptr;
    decltype(&qpdf_get_root) root = nullptr;
    decltype(&qpdf_oh_get_key) get_key = nullptr;
    decltype(&qpdf_oh_is_dictionary) is_dictionary = nullptr;
    decltype(&qpdf_oh_new_dictionary) new_dictionary = nullptr;
    decltype(&qpdf_oh_new_name) new_name = nullptr;
    decltype(&qpdf_oh_replace_key) replace_key = nullptr;
    decltype(&qpdf_init_write_memory) init_write_memory = nullptr;
    decltype(&qpdf_set_decode_level) set_decode_level = nullptr;
    decltype(&qpdf_set_compress_streams) set_compress_streams = nullptr;
    decltype(&qpdf_set_minimum_pdf_version) set_minimum_pdf_version = nullptr;
    decltype(&qpdf_write) write = nullptr;
    decltype(&qpdf_get_buffer_length) buffer_length = nullptr;
    decltype(&qpdf_get_buffer) buffer = nullptr;
    // True only when every pointer above resolved; no call is made otherwise.
    bool loaded = false;
};

template <class F>
bool resolve(QLibrary& library, F& function, const char* name) {
    // QLibrary loads the library on this first resolve; a missing library or symbol gives null.
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

const Qpdf& qpdf() {
    // Built once, on the first call, as a function-local static; the QLibrary is static too, so
    // the resolved functions stay loaded for the rest of the process.
    static const Qpdf api = [] {
        // With version 29, QLibrary looks for libqpdf.so.29 on Unix.
        static QLibrary library(QStringLiteral("qpdf"), 29);
        Qpdf a;
        // The && chain stops at the first missing symbol, leaving `loaded` false and the later
        // pointers null.
        a.loaded = resolve(library, a.init, "qpdf_init") && resolve(library, a.cleanup, "qpdf_cleanup") &&
                   resolve(library, a.suppress_warnings, "qpdf_set_suppress_warnings") &&
                   resolve(library, a.read_memory, "qpdf_read_memory") &&
                   resolve(library, a.has_error, "qpdf_has_error") && resolve(library, a.get_error, "qpdf_get_error") &&
                   resolve(library, a.error_text, "qpdf_get_error_full_text") &&
                   resolve(library, a.root, "qpdf_get_root") && resolve(library, a.get_key, "qpdf_oh_get_key") &&
                   resolve(library, a.is_dictionary, "qpdf_oh_is_dictionary") &&
                   resolve(library, a.new_dictionary, "qpdf_oh_new_dictionary") &&
                   resolve(library, a.new_name, "qpdf_oh_new_name") &&
                   resolve(library, a.replace_key, "qpdf_oh_replace_key") &&
                   resolve(library, a.init_write_memory, "qpdf_init_write_memory") &&
                   resolve(library, a.set_decode_level, "qpdf_set_decode_level") &&
                   resolve(library, a.set_compress_streams, "qpdf_set_compress_streams") &&
                   resolve(library, a.set_minimum_pdf_version, "qpdf_set_minimum_pdf_version") &&
                   resolve(library, a.write, "qpdf_write") && resolve(library, a.buffer_length, "qpdf_get_buffer_length") &&
                   resolve(library, a.buffer, "qpdf_get_buffer");
        return a;
    }();
    return api;
}

// Owns one qpdf_data from init to cleanup, so every early return of printed_without_scaling frees
// it; not copyable, since two copies would clean up the same handle twice.
class Session {
public:
    // Warnings are silenced; only errors reach the caller, through error().
    explicit Session(const Qpdf& api) : api_(api), data_(api.init()) { api_.suppress_warnings(data_, QPDF_TRUE); }
    ~Session() { api_.cleanup(&data_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    qpdf_data data() const { return data_; }
    // The text of the latest error, or a generic message when libqpdf recorded none.
    QString error() const {
        if (!api_.has_error(data_)) return QStringLiteral("libqpdf failed");
        return QString::fromUtf8(api_.error_text(data_, api_.get_error(data_)));
    }

private:
    const Qpdf& api_;
    qpdf_data data_;
};

}  // namespace

// Reads the PDF from memory, sets /PrintScaling to /None in the catalogue's /ViewerPreferences,
// and writes the whole file back to memory. Success is the new bytes with an empty message;
// failure is empty bytes with a message.
CatalogueResult printed_without_scaling(const QByteArray& pdf) {
    const Qpdf& api = qpdf();
    if (!api.loaded) return {{}, QStringLiteral("libqpdf (libqpdf29) could not be loaded")};
    Session session(api);
    const qpdf_data q = session.data();
    // The description names the input in libqpdf's error messages; the null password is for an
    // unencrypted file.
    if (api.read_memory(q, "printer output", pdf.constData(), static_cast<unsigned long long>(pdf.size()), nullptr) &
        QPDF_ERRORS)
        return {{}, session.error()};

    const qpdf_oh root = api.root(q);
    qpdf_oh preferences = api.get_key(q, root, "/ViewerPreferences");
    // An existing dictionary keeps its other preferences; only /PrintScaling is set in it.
    if (api.is_dictionary(q, preferences)) {
        api.replace_key(q, preferences, "/PrintScaling", api.new_name(q, "/None"));
    } else {
        // Without a dictionary, or when the key holds something else, a new one replaces it in the
        // root.
        preferences = api.new_dictionary(q);
        api.replace_key(q, preferences, "/PrintScaling", api.new_name(q, "/None"));
        api.replace_key(q, root, "/ViewerPreferences", preferences);
    }

    if (api.init_write_memory(q) & QPDF_ERRORS) return {{}, session.error()};
    // The streams are copied as they are: the pictures are compressed
    // already, and compressing them again would double the time of a print.
    api.set_decode_level(q, qpdf_dl_none);
    api.set_compress_streams(q, QPDF_FALSE);
    // The version that knows /PrintScaling.
    api.set_minimum_pdf_version(q, "1.6");
    if (api.write(q) & QPDF_ERRORS) return {{}, session.error()};
    // The buffer belongs to the qpdf handle and is freed with the Session, so it is copied into
    // the QByteArray before the return.
    const auto* bytes = reinterpret_cast<const char*>(api.buffer(q));
    return {QByteArray(bytes, static_cast<qsizetype>(api.buffer_length(q))), {}};
}

}  // namespace tovalin::print
