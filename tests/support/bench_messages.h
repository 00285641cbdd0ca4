#pragma once
// Benchmarks answer every message box themselves and show its text on
// standard error, so a run is never held and nothing it says is lost.
void EchoMessagesToStderr();
