// SPDX-License-Identifier: GPL-3.0-or-later
#include "print_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPrintDialog>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/magick.h"

namespace tovalin::test {

namespace {

// Drives Qt's modal print and file dialogs from tests and then inspects what was printed.
// ModalAnswers re-arms a 10 ms single-shot poll, hands the active modal widget to the first queued
// step whose type it inherits, and fails any steps still queued when it is destroyed. The dialog
// helpers find widgets by object name. The output helpers turn PostScript into PDF with gs, read
// page counts and PrintScaling through pdfinfo and qpdf, and rasterise page one with pdftoppm.
// Painted boxes found by colour are then compared in millimetres against boxes expected from page
// rectangles.
constexpr int kPollMs = 10;
// A dialog no step is waiting for is left alone this long before the test
// gives up on it (a hang guard, not a measure of speed).
constexpr int kIdlePollsBeforeGivingUp = 3000;

// Looks up a child by object name and records a non-fatal failure when it is absent, so callers
// must still handle the null it returns.
template <class T>
T* named_child(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << "the print dialog has no " << name;
    return child;
}

}  // namespace

ModalAnswers::ModalAnswers() { QTimer::singleShot(kPollMs, this, &ModalAnswers::poll); }

// Each step left unconsumed means its dialog type never appeared while this object lived.
ModalAnswers::~ModalAnswers() {
    for (const Step& s : steps_) ADD_FAILURE() << "no " << s.type << " was shown";
}

void ModalAnswers::poll() {
    // A fresh single shot each time: a step that opens a nested modal loop
    // still gets the next poll inside that loop.
    QTimer::singleShot(kPollMs, this, &ModalAnswers::poll);
    // Only a visible modal widget is answered, so nothing is consumed before a dialog is actually
    // shown.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    // Only the front step is tried, so steps must be queued in the order the dialogs appear;
    // inherits() matches by class name, so subclasses also match.
    if (!steps_.empty() && modal->inherits(steps_.front().type)) {
        idle_polls_ = 0;
        // The step is moved out and popped before it runs, so act may open a nested modal loop or
        // queue further steps without touching a live deque element.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step.act(modal);
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    // The idle count rises only for QDialog modals, and at 10 ms per poll, 3000 idle polls come to
    // roughly 30 seconds before the dialog is rejected.
    if (dialog && ++idle_polls_ > kIdlePollsBeforeGivingUp) {
        idle_polls_ = 0;
        ADD_FAILURE() << "a " << modal->metaObject()->className() << " was shown that no step answers";
        dialog->reject();
    }
}

ModalAnswers& accept_print_to_file(ModalAnswers& answers) {
    return answers.then<QPrintDialog>([](QPrintDialog* d) {
        choose_print_to_file(d);
        d->accept();
    });
}

// Queues two steps in order: the print dialog, then the file dialog it opens.
void answer_print_to_file(ModalAnswers& answers, const std::filesystem::path& file) {
    accept_print_to_file(answers)
        .then<QFileDialog>([file](QFileDialog* d) {
            choose_file(d, file);
            static_cast<QDialog*>(d)->accept();  // QFileDialog hides its override
        });
}

void choose_print_to_file(QPrintDialog* dialog) {
    // Selects the combo's last entry; an empty combo gives index -1, which clears the selection.
    if (auto* printers = named_child<QComboBox>(dialog, "printers")) printers->setCurrentIndex(printers->count() - 1);
}

void choose_printer(QPrintDialog* dialog, const QString& name) {
    auto* printers = named_child<QComboBox>(dialog, "printers");
    if (!printers) return;
    const int index = printers->findText(name);
    // ASSERT_GE returns only from this helper when the name is missing, leaving the selection
    // unchanged.
    ASSERT_GE(index, 0) << name.toStdString() << " is not offered";
    printers->setCurrentIndex(index);
}

void set_copies(QPrintDialog* dialog, int copies) {
    if (auto* spin = named_child<QSpinBox>(dialog, "copies")) spin->setValue(copies);
}

QString chosen_printer(QPrintDialog* dialog) {
    auto* printers = named_child<QComboBox>(dialog, "printers");
    return printers ? printers->currentText() : QString();
}

int shown_copies(QPrintDialog* dialog) {
    auto* spin = named_child<QSpinBox>(dialog, "copies");
    // Gives -1 when the spin box is absent, alongside the failure named_child already recorded.
    return spin ? spin->value() : -1;
}

QStringList page_choices(QPrintDialog* dialog) {
    // Clicks the "Options >>" toggle so the page-range radio buttons become visible to the dialog
    // before they are checked.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text().contains(QStringLiteral("Options")) && b->text().contains(QStringLiteral(">>"))) b->click();
    QStringList names;
    for (const char* name : {"printAll", "printRange", "pagesRadioButton", "printSelection", "printCurrentPage"}) {
        const auto* choice = dialog->findChild<QRadioButton*>(QString::fromLatin1(name));
        // A choice is listed only when it exists, is visible within the dialog and is enabled, and
        // names keep the fixed order above.
        if (choice && choice->isVisibleTo(dialog) && choice->isEnabled()) names << choice->objectName();
    }
    return names;
}

void choose_file(QFileDialog* dialog, const std::filesystem::path& file) {
    // The directory and the bare file name are set separately, and the name goes into the line
    // edit as a user would type it.
    dialog->setDirectory(QString::fromStdString(file.parent_path().string()));
    if (auto* name = named_child<QLineEdit>(dialog, "fileNameEdit"))
        name->setText(QString::fromStdString(file.filename().string()));
}

namespace {

// A PostScript printer's output (what a PostScript queue writes) rather
// than a PDF.
bool is_postscript(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Zero-initialised, so a file shorter than two bytes or a failed read reads as not PostScript.
    char magic[2] = {};
    in.read(magic, 2);
    return magic[0] == '%' && magic[1] == '!';
}

}  // namespace

std::filesystem::path as_pdf(const std::filesystem::path& file) {
    if (!is_postscript(file)) return file;
    // For example, out.ps becomes out.ps.gs.pdf in the same folder; this path is returned whatever
    // gs does.
    const std::filesystem::path pdf = file.parent_path() / (file.filename().string() + ".gs.pdf");
    run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=" + quoted(pdf.string()) + " " +
        quoted(file.string()));
    return pdf;
}

int pdf_pages(const std::filesystem::path& pdf) {
    std::istringstream info(run("pdfinfo " + quoted(pdf.string())));
    for (std::string line; std::getline(info, line);)
        if (line.rfind("Pages:", 0) == 0) return std::atoi(line.c_str() + 6);
    return -1;
}

std::string viewer_print_scaling(const std::filesystem::path& pdf) {
    // An object by number, or the trailer, as qpdf shows it.
    auto object = [&](const std::string& which) {
        return run("qpdf --show-object=" + which + " " + quoted(pdf.string()) + " 2>&1");
    };
    // The number of the object that `key` refers to in `dictionary`, if it
    // is a reference ("/Key 12 0 R").
    auto reference = [](const std::string& dictionary, const std::string& key) -> std::string {
        const auto at = dictionary.find(key + " ");
        if (at == std::string::npos) return {};
        std::istringstream in(dictionary.substr(at + key.size()));
        std::string number, generation, r;
        in >> number >> generation >> r;
        return r.rfind('R', 0) == 0 ? number : std::string();
    };
    // Follows the trailer's /Root reference to the catalog object's text.
    const std::string root = object(reference(object("trailer"), "/Root"));
    std::string preferences = root;
    // ViewerPreferences may sit inline in the catalog, so the catalog text itself is searched
    // unless it is a reference.
    if (const std::string n = reference(root, "/ViewerPreferences"); !n.empty()) preferences = object(n);
    const auto at = preferences.find("/PrintScaling ");
    if (at == std::string::npos) return {};
    // 14 is the length of "/PrintScaling ".
    std::istringstream in(preferences.substr(at + 14));
    std::string value;
    in >> value;
    // A token such as "/None>>" is cut at the first '>' or '/' after its leading slash, giving
    // "/None".
    return value.substr(0, value.find_first_of(">/", 1));
}

Raster rasterise(const std::filesystem::path& pdf) {
    const std::filesystem::path prefix = pdf.parent_path() / (pdf.stem().string() + "-raster");
    const std::filesystem::path ppm = prefix.string() + ".ppm";
    // Only page one is rendered, and -singlefile makes pdftoppm write exactly prefix.ppm with no
    // page-number suffix.
    run("pdftoppm -r " + std::to_string(kRasterDpi) + " -f 1 -l 1 -singlefile " + quoted(pdf.string()) + " " +
        quoted(prefix.string()));
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Raster r;
    in >> magic >> r.width >> r.height >> maxval;
    // Consumes the single whitespace byte that separates the PPM header from the pixel data.
    in.get();
    if (magic != "P6" || maxval != 255 || r.width <= 0 || r.height <= 0) {
        ADD_FAILURE() << "pdftoppm wrote no 8-bit PPM for " << pdf;
        return {};
    }
    // The multiplication is done in size_t so that a large page cannot overflow int.
    r.rgb.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 3);
    in.read(reinterpret_cast<char*>(r.rgb.data()), static_cast<std::streamsize>(r.rgb.size()));
    std::filesystem::remove(ppm);
    return r;
}

bool is_colour(const Raster& raster, int x, int y, Rgb c, int tolerance) {
    const std::uint8_t* p = raster.at(x, y);
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

std::optional<Box> find_colour(const Raster& raster, Rgb colour, int tolerance) {
    // Starts inverted, with left at the width and right at 0, so the first matching pixel sets
    // every edge; right and bottom are exclusive.
    Box box{raster.width, raster.height, 0, 0, 0};
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x)
            if (is_colour(raster, x, y, colour, tolerance)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
                ++box.count;
            }
    if (box.count == 0) return std::nullopt;
    return box;
}

Expected expected_box(print::PageRect r, double offset_x_mm, double offset_y_mm) {
    const double px_per_mm = kRasterDpi / 25.4;
    // PageRect values are divided by 10 to give millimetres, so r.x = 150 with a 5 mm offset puts
    // the left edge at 20 mm times px_per_mm.
    const double left = (offset_x_mm + r.x / 10.0) * px_per_mm, top = (offset_y_mm + r.y / 10.0) * px_per_mm;
    return {left, top, left + r.w / 10.0 * px_per_mm, top + r.h / 10.0 * px_per_mm};
}

double edge_error_mm(const Box& box, const Expected& e) {
    // pdftoppm paints every pixel that a picture touches, so each edge lies
    // somewhere in the outermost painted pixel: its middle is the estimate,
    // at most half a pixel from the edge.
    const double left = box.left + 0.5, top = box.top + 0.5, right = box.right - 0.5, bottom = box.bottom - 0.5;
    const double worst = std::max({std::abs(left - e.left), std::abs(top - e.top), std::abs(right - e.right),
                                   std::abs(bottom - e.bottom)});
    if (std::getenv("PRINT_TEST_DEBUG"))
        std::printf("box %d %d %d %d expected %.2f %.2f %.2f %.2f\n", box.left, box.top, box.right, box.bottom, e.left,
                    e.top, e.right, e.bottom);
    // The worst edge distance in pixels is converted back to millimetres.
    return worst * 25.4 / kRasterDpi;
}

double edge_mismatch_mm(const Box& box, const Expected& e, int page_width, int page_height) {
    // How far `edge` lies outside the painted pixel [first, first + 1).
    auto outside = [](double edge, int first) { return std::max({0.0, first - edge, edge - (first + 1)}); };
    // A rectangle that runs off the sheet ends at the sheet's edge.
    const double right = std::min(e.right, double(page_width)), bottom = std::min(e.bottom, double(page_height));
    // box.right - 1 and box.bottom - 1 are the last painted column and row, because the box's
    // right and bottom are exclusive.
    const double worst = std::max({outside(e.left, box.left), outside(e.top, box.top), outside(right, box.right - 1),
                                   outside(bottom, box.bottom - 1)});
    if (std::getenv("PRINT_TEST_DEBUG"))
        std::printf("box %d %d %d %d expected %.2f %.2f %.2f %.2f\n", box.left, box.top, box.right, box.bottom, e.left,
                    e.top, right, bottom);
    return worst * 25.4 / kRasterDpi;
}

QWidget* progress_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("正在进行打印，请稍候 ......")) return w;
    return nullptr;
}

std::vector<std::pair<QString, QString>> form_rows(QWidget* window) {
    std::vector<std::pair<QString, QString>> rows;
    auto* form = window->findChild<QFormLayout*>();
    if (!form) return rows;
    auto text = [](QLayoutItem* item) {
        // Items that are not QLabels, including empty cells of spanning rows, yield an empty
        // string, so each row still produces one pair.
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        return label ? label->text() : QString();
    };
    for (int row = 0; row < form->rowCount(); ++row)
        rows.emplace_back(text(form->itemAt(row, QFormLayout::LabelRole)), text(form->itemAt(row, QFormLayout::FieldRole)));
    return rows;
}

}  // namespace tovalin::test
