// Where the minimised dialog draws its icon: centred in the client area, as integers.
// Portable, so the arithmetic is tested on every platform.
#pragma once

namespace ui {

// The icon's offset along one axis: (client - icon + 1) / 2, truncated toward zero as integer
// division is, so a client one pixel smaller than the icon still draws at 0.
constexpr int MinimizedIconOffset(int nClientExtent, int nIconExtent) {
    return (nClientExtent - nIconExtent + 1) / 2;
}

}  // namespace ui
