#pragma once
// SIGTERM and SIGINT stop the game the way the exit confirmation does. The handler only notes the
// signal; App::quitRequested reports it, so every front end's loop (and every console command that
// runs frames) stops before its next frame and quits, which commits the store. A second one of the
// same signal ends the process at once, so a quit that hangs can still be interrupted. SIGXFSZ (a
// file size limit reached) is caught and dropped: the write fails with EFBIG and the store reports
// it, instead of the process dying.
//
// Install first thing in main, before anything starts SDL (which installs its own handlers only
// where none exist, and whose are read by nobody in a headless run).

namespace th {

void installQuitSignals();
// The quit signal received (SIGTERM or SIGINT), or 0.
int quitSignal();
// The name of a quit signal, for the log ("SIGTERM").
const char* quitSignalName(int signal);

}  // namespace th
