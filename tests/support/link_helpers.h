#pragma once
// Connecting simulated instruments the way the operator does, and a scripted
// bus for replies the simulator never gives.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/program_fixture.h"

class Connect;

class LinkTest : public ProgramTest {
protected:
    // "Connect to Instrument": once the Connect window shows, `choose` runs on
    // it; EXIT is pressed afterwards unless `choose` closed the window.
    void RunConnect(const std::function<void(Connect&)>& choose);
    // Ticks exactly these list positions, then EXIT.
    void ConnectPositions(const std::vector<int>& positions);
    // Opens a session to every instrument, as a search would, and connects
    // instrument i in device slot i.
    void OpenSessions();
};

// One scripted instrument: the reply to each command (without its line feed);
// a command without an entry is never answered, so its read times out.
struct ScriptedInstrument {
    std::string resource;
    std::map<std::string, std::string> replies;
};
// Replaces the buses by these instruments, in this order.
void InstallScripted(const std::vector<ScriptedInstrument>& instruments);
