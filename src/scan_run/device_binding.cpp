/*
 * An empty handler for the main window's instrument connection click.
 */
#include "app/form1.h"

void Form1::Connected_to_Instrument_Click() {}
