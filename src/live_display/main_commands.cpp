/*
 * Gives these Form1 click and change handlers empty bodies: each of these events is accepted and
 * does nothing here.
 */
#include "app/form1.h"

void Form1::About_Click() {}
void Form1::Command10_Click() {}
void Form1::Command6_Click() {}
void Form1::Command7_Click() {}
void Form1::Record_View_Click() {}
void Form1::Command9_Click() {}
void Form1::Record_Draw_Click() {}
void Form1::set_read_Click() {}
void Form1::Command8_Click() {}
void Form1::set_draw_Click() {}
void Form1::set_sc_Click() {}
void Form1::Command5_Click() {}
void Form1::Combo1_Change() {}
void Form1::Combo1_Click() {}
