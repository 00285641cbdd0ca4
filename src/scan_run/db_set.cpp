#include "scan_run/db_set.h"

DB_SET::DB_SET() = default;

void DB_SET::Form_Load() {}
