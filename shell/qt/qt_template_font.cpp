#include "qt_template_font.h"

#include <QFontMetrics>
#include <QStringList>
#include <cstring>

#include "window_constants.h"

namespace {

struct FontReplacement {
    const char* original;
    const char* family;
    bool fixed_pitch;
};

// Where the replacement lacks a glyph, Qt draws it from the next family, one
// of the same pitch: Liberation Mono has no Control Pictures, which the
// shown text puts in place of control characters; FreeMono has them, the
// replacement character and the marks around named characters.
constexpr const char* fixed_pitch_fallback = "FreeMono";

constexpr FontReplacement replacements[] = {
    {"Courier New", "Liberation Mono", true},
    {"MS Sans Serif", "Liberation Sans", false},
    {"MS Shell Dlg", "Liberation Sans", false},
};

}  // namespace

QFont template_font(const DialogTemplate& dialog)
{
    // Without DS_SETFONT the original uses its system dialog font.
    const bool own_font = (dialog.style & DS_SETFONT) && dialog.font_name;
    const char* name = own_font ? dialog.font_name : "MS Shell Dlg";
    QFont font;
    font.setFamily(QString::fromUtf8(name));
    for (const FontReplacement& replacement : replacements) {
        if (std::strcmp(replacement.original, name) == 0) {
            font.setFamily(QString::fromLatin1(replacement.family));
            if (replacement.fixed_pitch) {
                font.setFamilies(QStringList{QString::fromLatin1(replacement.family), QString::fromLatin1(fixed_pitch_fallback)});
                font.setFixedPitch(true);
                font.setStyleHint(QFont::Monospace);
            }
        }
    }
    font.setPointSize(own_font && dialog.point_size > 0 ? dialog.point_size : 8);
    font.setBold(own_font && dialog.weight >= 600);
    font.setItalic(own_font && dialog.italic);
    return font;
}

DialogUnits dialog_units_of(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {average_char_width(letters), metrics.height()};
}
