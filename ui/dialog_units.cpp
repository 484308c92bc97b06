// Dialog units to pixels with the dialog manager's own roundings.
#include "ui/dialog_units.h"

namespace ui {
namespace {

// nNumber * nScale / nDivisor rounded half up, as MulDiv rounds values that are not negative.
int MulDiv(int nNumber, int nScale, int nDivisor) {
    return static_cast<int>((static_cast<long long>(nNumber) * nScale + nDivisor / 2) / nDivisor);
}

}  // namespace

BaseUnits BaseUnitsOf(int nLettersWidth, int nCellHeight) {
    return BaseUnits{(nLettersWidth / 26 + 1) / 2, nCellHeight};
}

DialogRect ToPixels(const DialogRect& units, const BaseUnits& base) {
    return DialogRect{MulDiv(units.x, base.cx, 4), MulDiv(units.y, base.cy, 8),
                      MulDiv(units.cx, base.cx, 4), MulDiv(units.cy, base.cy, 8)};
}

}  // namespace ui
