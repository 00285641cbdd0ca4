#include "app/form1.h"

void Form1::StoreScanRow(std::int16_t&) {}
void Form1::AppendDataTableRow(std::int16_t&) {}
