#include "app/form1.h"

void Form1::ResetTrace(std::int16_t) {}
void Form1::RedrawLiveChart() {}
void Form1::Command1_Click() {}
void Form1::Command2_Click() {}
