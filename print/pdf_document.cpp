// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/pdf_document.h"

#include <qpdf/qpdf-c.h>
#include <fcntl.h>
#include <unistd.h>

#include <QLibrary>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tovalin::print {

namespace {

// libqpdf is opened when a file is printed, not linked: with it come TLS and
// its libraries, whose loading every start of the program would pay for a
// feature most runs never use. Its C interface resolves by name.
struct Qpdf {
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
    decltype(&qpdf_init_write) init_write = nullptr;
    decltype(&qpdf_init_write_memory) init_write_memory = nullptr;
    decltype(&qpdf_set_decode_level) set_decode_level = nullptr;
    decltype(&qpdf_set_compress_streams) set_compress_streams = nullptr;
    decltype(&qpdf_set_minimum_pdf_version) set_minimum_pdf_version = nullptr;
    decltype(&qpdf_write) write = nullptr;
    decltype(&qpdf_get_buffer_length) buffer_length = nullptr;
    decltype(&qpdf_get_buffer) buffer = nullptr;
    decltype(&qpdf_get_num_pages) num_pages = nullptr;
    decltype(&qpdf_get_page_n) page_n = nullptr;
    decltype(&qpdf_oh_begin_dict_key_iter) begin_keys = nullptr;
    decltype(&qpdf_oh_dict_more_keys) more_keys = nullptr;
    decltype(&qpdf_oh_dict_next_key) next_key = nullptr;
    decltype(&qpdf_oh_is_stream) is_stream = nullptr;
    decltype(&qpdf_oh_get_dict) get_dict = nullptr;
    decltype(&qpdf_oh_get_int_value_as_int) int_value = nullptr;
    decltype(&qpdf_oh_is_integer) is_integer = nullptr;
    decltype(&qpdf_oh_replace_stream_data) replace_stream_data = nullptr;
    decltype(&qpdf_oh_new_integer) new_integer = nullptr;
    decltype(&qpdf_oh_new_array) new_array = nullptr;
    decltype(&qpdf_oh_append_item) append_item = nullptr;
    decltype(&qpdf_oh_remove_key) remove_key = nullptr;
    decltype(&qpdf_oh_new_null) new_null = nullptr;
    bool loaded = false;
};

template <class F>
bool resolve(QLibrary& library, F& function, const char* name) {
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

const Qpdf& qpdf() {
    static const Qpdf api = [] {
        static QLibrary library(QStringLiteral("qpdf"), 29);
        Qpdf a;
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
                   resolve(library, a.init_write, "qpdf_init_write") &&
                   resolve(library, a.init_write_memory, "qpdf_init_write_memory") &&
                   resolve(library, a.set_decode_level, "qpdf_set_decode_level") &&
                   resolve(library, a.set_compress_streams, "qpdf_set_compress_streams") &&
                   resolve(library, a.set_minimum_pdf_version, "qpdf_set_minimum_pdf_version") &&
                   resolve(library, a.write, "qpdf_write") && resolve(library, a.buffer_length, "qpdf_get_buffer_length") &&
                   resolve(library, a.buffer, "qpdf_get_buffer") &&
                   resolve(library, a.num_pages, "qpdf_get_num_pages") && resolve(library, a.page_n, "qpdf_get_page_n") &&
                   resolve(library, a.begin_keys, "qpdf_oh_begin_dict_key_iter") &&
                   resolve(library, a.more_keys, "qpdf_oh_dict_more_keys") &&
                   resolve(library, a.next_key, "qpdf_oh_dict_next_key") &&
                   resolve(library, a.is_stream, "qpdf_oh_is_stream") && resolve(library, a.get_dict, "qpdf_oh_get_dict") &&
                   resolve(library, a.int_value, "qpdf_oh_get_int_value_as_int") &&
                   resolve(library, a.is_integer, "qpdf_oh_is_integer") &&
                   resolve(library, a.replace_stream_data, "qpdf_oh_replace_stream_data") &&
                   resolve(library, a.new_integer, "qpdf_oh_new_integer") &&
                   resolve(library, a.new_array, "qpdf_oh_new_array") &&
                   resolve(library, a.append_item, "qpdf_oh_append_item") &&
                   resolve(library, a.remove_key, "qpdf_oh_remove_key") && resolve(library, a.new_null, "qpdf_oh_new_null");
        return a;
    }();
    return api;
}

class Session {
public:
    explicit Session(const Qpdf& api) : api_(api), data_(api.init()) { api_.suppress_warnings(data_, QPDF_TRUE); }
    ~Session() { api_.cleanup(&data_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    qpdf_data data() const { return data_; }
    QString error() const {
        if (!api_.has_error(data_)) return QStringLiteral("libqpdf failed");
        return QString::fromUtf8(api_.error_text(data_, api_.get_error(data_)));
    }

private:
    const Qpdf& api_;
    qpdf_data data_;
};

// The colour space a page reads a JPEG's components in.
const char* colour_space(int components) {
    switch (components) {
        case 1: return "/DeviceGray";
        case 4: return "/DeviceCMYK";
        default: return "/DeviceRGB";
    }
}

// An integer entry of a dictionary, or -1.
int integer(const Qpdf& api, qpdf_data q, qpdf_oh dict, const char* key) {
    const qpdf_oh value = api.get_key(q, dict, key);
    return api.is_integer(q, value) ? api.int_value(q, value) : -1;
}

// Puts each picture in place of its stand-in: its data under its filter,
// its size, its colour space, and for Adobe's CMYK the inverted reading.
// Each picture's data is let go once libqpdf holds its copy. False when a
// stand-in is missing.
bool put_pictures_in_place(const Qpdf& api, qpdf_data q, std::span<PictureInPage> pictures) {
    std::vector<qpdf_oh> stand_ins;
    for (int p = 0; p < api.num_pages(q); ++p) {
        const qpdf_oh resources = api.get_key(q, api.page_n(q, static_cast<std::size_t>(p)), "/Resources");
        const qpdf_oh objects = api.get_key(q, resources, "/XObject");
        if (!api.is_dictionary(q, objects)) continue;
        std::vector<std::string> keys;
        api.begin_keys(q, objects);
        while (api.more_keys(q)) keys.emplace_back(api.next_key(q));
        for (const std::string& key : keys) {
            const qpdf_oh object = api.get_key(q, objects, key.c_str());
            if (api.is_stream(q, object)) stand_ins.push_back(object);
        }
    }
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        PictureInPage& picture = pictures[n];
        bool found = false;
        for (const qpdf_oh object : stand_ins) {
            const qpdf_oh dict = api.get_dict(q, object);
            if (integer(api, q, dict, "/Width") != placeholder_width(n) || integer(api, q, dict, "/Height") != 1)
                continue;
            const bool dct = picture.filter == StreamFilter::Dct;
            qpdf_oh parameters = api.new_null(q);
            if (!dct) {
                // Each row is led by its PNG filter byte.
                parameters = api.new_dictionary(q);
                api.replace_key(q, parameters, "/Predictor", api.new_integer(q, 15));
                api.replace_key(q, parameters, "/Colors", api.new_integer(q, picture.components));
                api.replace_key(q, parameters, "/BitsPerComponent", api.new_integer(q, 8));
                api.replace_key(q, parameters, "/Columns", api.new_integer(q, picture.stored.width));
            }
            api.replace_stream_data(q, object, picture.data->data(), picture.data->size(),
                                    api.new_name(q, dct ? "/DCTDecode" : "/FlateDecode"), parameters);
            picture.data.reset();
            api.replace_key(q, dict, "/Width", api.new_integer(q, picture.stored.width));
            api.replace_key(q, dict, "/Height", api.new_integer(q, picture.stored.height));
            api.replace_key(q, dict, "/ColorSpace", api.new_name(q, colour_space(picture.components)));
            api.replace_key(q, dict, "/BitsPerComponent", api.new_integer(q, 8));
            api.remove_key(q, dict, "/SMask");
            api.remove_key(q, dict, "/Decode");
            if (picture.inverted) {
                const qpdf_oh decode = api.new_array(q);
                for (int i = 0; i < picture.components; ++i) {
                    api.append_item(q, decode, api.new_integer(q, 1));
                    api.append_item(q, decode, api.new_integer(q, 0));
                }
                api.replace_key(q, dict, "/Decode", decode);
            }
            found = true;
            break;
        }
        if (!found) return false;
    }
    return true;
}

// Sets up libqpdf's writer, into memory or into `file`: the streams are
// copied as they are (the pictures are compressed already, and compressing
// them again would double the time of a print), and with `unscaled` the
// version is one that knows /PrintScaling.
bool write_set_up(const Qpdf& api, qpdf_data q, bool unscaled, const char* file) {
    if ((file ? api.init_write(q, file) : api.init_write_memory(q)) & QPDF_ERRORS) return false;
    api.set_decode_level(q, qpdf_dl_none);
    api.set_compress_streams(q, QPDF_FALSE);
    if (unscaled) api.set_minimum_pdf_version(q, "1.6");
    return true;
}

// libqpdf writes the document into a pipe, by the name /proc gives the
// pipe's end, on a thread of its own, while this thread sends what comes
// out of the pipe on: the document is never held whole a second time. All
// of it is read, whatever `send` answers, so that the writer always ends.
// Without /proc (a bare chroot) or a thread, it is written into memory and
// sent from there.
std::optional<QString> written(const Qpdf& api, const Session& session, bool unscaled, const PieceSink& send) {
    const qpdf_data q = session.data();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        const QByteArray write_end = "/proc/self/fd/" + QByteArray::number(ends[1]);
        if (::access(write_end.constData(), W_OK) == 0) {
            bool made = false;
            const auto write = [&] {
                made = write_set_up(api, q, unscaled, write_end.constData()) && !(api.write(q) & QPDF_ERRORS);
                // A writer set up anew lets go of the last one's file,
                // flushing what it still buffers into the pipe.
                api.init_write_memory(q);
                ::close(ends[1]);
            };
            std::optional<std::thread> writer;
            try {
                writer.emplace(write);
            } catch (const std::system_error&) {
            }
            if (writer) {
                std::optional<QString> failure;
                std::vector<char> piece(256 * 1024);
                for (;;) {
                    const ssize_t n = ::read(ends[0], piece.data(), piece.size());
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    if (!failure) failure = send({piece.data(), static_cast<std::size_t>(n)});
                }
                writer->join();
                ::close(ends[0]);
                if (!made) return session.error();
                return failure;
            }
        }
        ::close(ends[0]);
        ::close(ends[1]);
    }
    if (!write_set_up(api, q, unscaled, nullptr) || (api.write(q) & QPDF_ERRORS)) return session.error();
    return send({reinterpret_cast<const char*>(api.buffer(q)), api.buffer_length(q)});
}

}  // namespace

std::optional<QString> finish_document(const QByteArray& pdf, std::span<PictureInPage> pictures, bool unscaled,
                                       const PieceSink& send) {
    const Qpdf& api = qpdf();
    if (!api.loaded) return QStringLiteral("libqpdf (libqpdf29) could not be loaded");
    Session session(api);
    const qpdf_data q = session.data();
    if (api.read_memory(q, "printed page", pdf.constData(), static_cast<unsigned long long>(pdf.size()), nullptr) &
        QPDF_ERRORS)
        return session.error();

    if (unscaled) {
        const qpdf_oh root = api.root(q);
        qpdf_oh preferences = api.get_key(q, root, "/ViewerPreferences");
        if (api.is_dictionary(q, preferences)) {
            api.replace_key(q, preferences, "/PrintScaling", api.new_name(q, "/None"));
        } else {
            preferences = api.new_dictionary(q);
            api.replace_key(q, preferences, "/PrintScaling", api.new_name(q, "/None"));
            api.replace_key(q, root, "/ViewerPreferences", preferences);
        }
    }

    if (!put_pictures_in_place(api, q, pictures)) return QStringLiteral("a picture's place was not found in the page");

    return written(api, session, unscaled, send);
}

}  // namespace tovalin::print
