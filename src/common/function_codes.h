#pragma once
// The scanner's channel function codes, the sensor type lists, and the one
// mapping between function codes and the instrument's quoted SCPI names.
#include <QString>
#include <optional>

#include "common/tables.h"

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

// Four-wire pairing on a card of `channels` channels: a channel of the lower
// half may hold a four-wire code, and the channel half a card above it is
// then its sense pair. A channel of the upper half has no sense pair.
bool UpperHalf(int channels, int c);

// What a typed function text names for a channel, decided where the text
// enters: one of the codes offered to the channel, in any letter case, or a
// function name the meter takes (each keyword in its short or long form, any
// letter case: FRES or FRESistance, VOLT:AC, PERiod) that stands for one
// offered code, read as the readback reads it. Nothing for any other text.
// Four-wire codes are offered in the lower half of a card only, where the
// channel has a sense pair. Letter case is that of ASCII letters only.
std::optional<QString> TypedFunctionCode(const QString& typed, bool upperHalf);

// Whether two names are the same to the meter: ASCII letters in either case,
// every other character only as itself.
bool SameName(QStringView a, QStringView b);

// Whether a channel may be sent this code: one of the codes offered to it.
bool OfferedCode(const QString& code, bool upperHalf);

// Tests of a code value (whole text): a current channel, whose meter reads the
// shunt's voltage (DCI, ACI); a four-wire channel, which uses its partner in
// the upper half as its sense pair (4W, 4W,TEMP); a channel with an RTD (TEMP,
// 4W,TEMP) or a thermocouple (TCOUPL).
bool IsCurrentCode(const QString& code);
bool IsFourWireCode(const QString& code);
bool IsRtdCode(const QString& code);
bool IsThermocoupleCode(const QString& code);

// Whether channel index c of a card of `channels` channels is the sense pair
// of a four-wire channel, by these codes: it then gets no command.
bool IsSensePair(const QString (&codes)[kChannels], int channels, int c);
// The code channel index c of a card of `channels` channels has in effect:
// the sense partner of a four-wire channel is NONE, whatever code it holds.
QString EffectiveCode(const QString (&codes)[kChannels], int channels, int c);
// Whether the meter scans the channel: its code in effect is not NONE.
bool ChannelScanned(const QString (&codes)[kChannels], int channels, int c);

// Whether a sensor type may go out: letters and digits only.
bool SensorTypeSendable(const QString& text);
