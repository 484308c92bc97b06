// Dialog units to pixels, as the Windows dialog manager turns a template into a window.
// A horizontal unit is a quarter of the font's average character width, a vertical one an
// eighth of its character height.
#pragma once

namespace ui {

// The letters whose width gives the average character width.
inline constexpr const char* kBaseUnitLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct BaseUnits {
    int cx;  // average character width, pixels
    int cy;  // character height, pixels
};

struct DialogRect {
    int x;
    int y;
    int cx;
    int cy;
};

// The base units of a font whose kBaseUnitLetters measure nLettersWidth pixels and whose
// character cell is nCellHeight pixels high: the width's average rounded half up.
BaseUnits BaseUnitsOf(int nLettersWidth, int nCellHeight);

// A rectangle in dialog units in pixels, each value rounded to the nearest pixel (MulDiv).
DialogRect ToPixels(const DialogRect& units, const BaseUnits& base);

}  // namespace ui
