#pragma once
// What a screen reader calls each control of the main window.
class Form1;

// Picture buttons by their purpose (the hint where they have one), the chart,
// the marker, the grids and the hidden stores by their role.
void NameMainWindowControls(Form1& f);
