#pragma once
// The process was asked to stop (a termination signal). The stop itself goes through the main
// window's close, which waits for the UI thread; long loops on the UI thread (filling a list of
// thousands of entries) look at this flag and end early, so that the request is answered however
// much work was queued. A program sets it once and never clears it; safe from any thread.

namespace platform {

void RequestStop();
bool StopRequested();
// Forgets a request: only for a process that lives through several runs of the window (the tests), so
// that a run after a signalled one fills its lists again.
void ForgetStopRequest();

} // namespace platform
