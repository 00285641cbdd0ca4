#pragma once
// On this desktop a screen reader reads a combo box by its text and says what
// the box is for from the label that names it (its buddy). A box without a
// caption on screen gets a label nobody sees, carrying its name.
#include <QString>

class QWidget;

void LabelBox(QWidget* box, const QString& name);
