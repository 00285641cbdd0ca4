#pragma once
// The scanner's channel function codes, the sensor type lists, and the one
// mapping between function codes and the instrument's quoted SCPI names.
#include <QString>

// The three lists are filled by the main window's load (FillFunctionLists)
// and read by the Set Device window's combo boxes.
// The 12 function codes in the order the Set Device window offers them;
// entry 12 stays empty.
extern QString FunctionNames[13];
// RTD types for TEMP and 4W,TEMP channels; entry 8 stays empty.
extern QString RtdTypes[9];
// Thermocouple types for TCOUPL channels; entry 7 stays empty.
extern QString ThermocoupleTypes[8];
// Result of the last MapFunctionName call; empty until the first call.
// Written only by MapFunctionName; read right after the call by its caller
// (the run's channel query, the Set Device window's read-back and SET).
extern QString FuncName;

// Fills the three lists; called once at start-up.
void FillFunctionLists();

// A function code gives its quoted SCPI name, a quoted SCPI name gives its
// code, any other text is copied unchanged. The result goes to FuncName.
// Whole-text, case-sensitive comparisons; nothing is trimmed.
void MapFunctionName(const QString& text);

// A code of a current channel (DCI, ACI): the meter reads the shunt's voltage.
bool IsCurrentCode(const QString& code);

// Whether a channel's function text may go out in its function command: one of
// the 12 codes, or a name made only of letters, digits, ":" and "." (a SCPI
// name such as VOLT:AC), and nothing four-wire in the upper half of a card,
// where the channel has no sense pair.
bool FunctionTextSendable(const QString& text, bool upperHalf);

// Whether a sensor type may go out: letters and digits only.
bool SensorTypeSendable(const QString& text);

// Whether a channel took the function text it was sent, judged by the code the
// readback left for it: a code must come back as itself (the readback keeps
// DCI, ACI and 4W,TEMP apart), a typed SCPI name as the code of the name the
// instrument reports for it (VOLTage:AC as ACV).
bool FunctionTook(const QString& sent, const QString& readBack);
