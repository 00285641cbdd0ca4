#pragma once
// The two heading rows of a grid of scan rows, shared by the data table and
// the record view: "Scan" over "Scan Cycle" and "Time", "Channel" over
// "CH 1" … "CH n"; three rows, two fixed rows and columns.
class FlexGrid;

void SetScanRowHeadings(FlexGrid& g, int channels);
