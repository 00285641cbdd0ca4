#include "live_display/data_table.h"

DATA_Table::DATA_Table() = default;

void DATA_Table::Form_Load() {}
