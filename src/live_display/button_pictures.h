#pragma once
// Pictures of the main window's buttons, drawn at run time.
#include <QPixmap>

QPixmap StartPicture();
QPixmap StopPicture();
QPixmap SeeValuePicture();
QPixmap ChannelTablePicture();
QPixmap DiskPicture();
QPixmap OpenFolderPicture();
QPixmap CurvePicture();
QPixmap PrinterPicture();
QPixmap ArrowUpPicture();
QPixmap ArrowDownPicture();
// The zero-line marker: a red triangle pointing right.
QPixmap MarkerPicture();
