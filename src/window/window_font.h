// The window's font. The window was laid out pixel by pixel for an 8-point sans serif 11 pixels
// high; of the fonts Debian offers, Tahoma keeps every caption inside its box, Liberation Sans
// comes next, and the desktop's default sans serif is too wide.
#pragma once

#include <QFont>

// The window's font at `pixelSize`, with full hinting so that the widths match the layout.
QFont WindowFont(int pixelSize);
