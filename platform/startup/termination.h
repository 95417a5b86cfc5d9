// What a terminating signal (SIGINT, SIGTERM, SIGHUP) does to the program, taken by handlers of
// our own rather than a library's. Until a listener is named, one ends the process at once, by
// that signal, whatever the program is waiting for: a display server's set-up, a picture being
// read. A listener named (the screen, once the program reads its events) hears each of them
// instead, on a thread of its own, and makes it a close request. A second signal before the
// program has taken that request, or the request left untaken for 3 seconds, ends the process at
// once from that thread (`_exit` with 128 and the signal's number): a program stuck where it
// cannot read its events (a display server that stopped, a disk that hangs) would otherwise hold
// on until SIGKILL. Nothing is given back to the display in the handler, where no display
// library may be called: the display server takes back the window and the connection of a
// process that ended, and full-screen never changes a display mode, so nothing is left changed.
//
// Limitations: the three signals only; a signal whoever started the program ignores (SIGHUP
// under nohup, SIGINT in a background job) stays ignored.
//
// Dependencies: POSIX signals, a pipe and one thread, started when a listener is first named.
#pragma once

namespace platform {

// Installs the handlers, for the whole process. The start-up calls it before anything else.
void CatchTerminatingSignals();

// Who hears a terminating signal from now on: a function called on the signals' own thread, or
// null for the signal to end the process at once. Returns the one named before. Once it has
// returned, the one named before is no longer being called.
using TerminationListener = void (*)();
TerminationListener ListenForTermination(TerminationListener listener);

// Said by whoever reads the close requests, as it takes one: the program is answering, and a
// signal after this one is a first one again.
void CloseRequestTaken();

} // namespace platform
