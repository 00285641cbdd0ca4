#pragma once
// Pictures of the chart settings window and the About box, drawn at run time.
#include <QPixmap>

// 32 x 32: a palette of coloured squares in a blue frame.
QPixmap PalettePicture();
// 32 x 32: the program's logo.
QPixmap LogoPicture();
