// Dialog units: template positions and sizes scale with the dialog's font.
// A horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height, each rounded as the original does.
// Measuring the font is the renderer's part.
#pragma once

struct DialogUnits {
    int average_char_width;  // pixels
    int char_height;         // pixels

    constexpr int x(int units) const { return scale(units, average_char_width, 4); }
    constexpr int y(int units) const { return scale(units, char_height, 8); }

private:
    // units * base / divisor, rounded half away from zero.
    static constexpr int scale(int units, int base, int divisor)
    {
        const long long product = 1LL * units * base;
        return int((product >= 0 ? product + divisor / 2 : product - divisor / 2) / divisor);
    }
};

// The average width of the original: that of the 52 Latin letters, rounded.
constexpr int average_char_width(int width_of_52_letters)
{
    return (width_of_52_letters / 26 + 1) / 2;
}
