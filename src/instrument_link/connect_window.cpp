#include "instrument_link/connect_window.h"

Connect::Connect() = default;

void Connect::Form_Load() {}
