#include "app/form1.h"

void Form1::ReadChannelFunctions(std::int16_t&) {}
void Form1::ShowChannelLabels(std::int16_t&) {}
