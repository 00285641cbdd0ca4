#include "app/form1.h"
#include "platform/recorddb/recorddb.h"

void Form1::CreateRecordDatabase(std::int16_t&) {}
void Form1::OpenRecordDatabase(std::int16_t&) {}
void Form1::CloseRecordDatabase(std::int16_t& slot) {
    if (RecordDb[slot]) RecordDb[slot]->Close();
}
