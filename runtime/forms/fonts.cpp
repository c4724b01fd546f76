// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/fonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QRawFont>
#include <array>

namespace tovalin::forms {

namespace {

struct Substitute {
    std::string_view face;
    std::array<const char*, 4> families;
};

// A bold CJK sans-serif where "黑体" itself is not installed.
constexpr std::array substitutes{
    Substitute{"黑体", {"黑体", "SimHei", "Noto Sans CJK SC", "WenQuanYi Zen Hei"}},
};

// Faces that draw Han characters in their Simplified Chinese forms. Left
// to itself, fontconfig picks the face for Han characters by the locale's
// language, and under C or English it takes the Japanese one.
constexpr std::array simplified_chinese{"Noto Sans CJK SC", "WenQuanYi Zen Hei"};

bool draws_han(const QString& family) { return QRawFont::fromFont(QFont(family)).supportsCharacter(U'中'); }

}  // namespace

QStringList families_for(std::string_view face) {
    QStringList list;
    for (const Substitute& s : substitutes)
        if (s.face == face)
            for (const char* f : s.families) list << QString::fromUtf8(f);
    if (list.isEmpty()) list << QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size()));
    list << QStringLiteral("sans-serif");
    return list;
}

QFont gui_font() {
    QFont font = QApplication::font();
    // The desktop's face keeps the rest of the text, unless it draws Han
    // characters itself, perhaps in another region's forms (a Japanese or a
    // Traditional Chinese desktop): then it only fills in behind.
    const QString desktop_face = QFontInfo(font).family();
    QStringList families;
    for (const char* f : simplified_chinese) families << QString::fromUtf8(f);
    if (draws_han(desktop_face))
        families.append(desktop_face);
    else
        families.prepend(desktop_face);
    font.setFamilies(families);
    return font;
}

QFont font_for(const Font& font) {
    if (font.is_default()) return gui_font();
    QFont f;
    f.setFamilies(families_for(font.face));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(font.pixel_size);
    f.setWeight(font.bold ? QFont::Bold : QFont::Normal);
    f.setItalic(false);
    f.setUnderline(false);
    return f;
}

}  // namespace tovalin::forms
