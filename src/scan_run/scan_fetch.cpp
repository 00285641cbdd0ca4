#include "app/form1.h"

void Form1::WaitForScan(std::int16_t&) {}
void Form1::FetchReadings(std::int16_t&) {}
void Form1::StampSweepTime(std::int16_t&) {}
