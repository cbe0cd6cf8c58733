// One running program per user: a lock file and a local socket in $XDG_RUNTIME_DIR (else $TMPDIR, else /tmp).
//
// The first start holds the lock and listens on the socket; a second start finds the lock held, asks the first
// to restore and raise its window, and ends. Signals: SIGTERM and SIGINT become close requests.
#pragma once

// Claims the single-instance lock named `name`. 1: this is the only program, the lock is held until exit.
// 0: another program holds it and has been asked to raise its window (the caller ends). -1: the lock could not
// be made at all (the caller goes on as if alone).
int PlatformClaimSingleInstance(const char* name);

// Serves the raise requests of later starts that are waiting: 1 when at least one arrived.
int PlatformTakeRaiseRequest();

// Gives up the lock and the socket (also done at process exit).
void PlatformReleaseSingleInstance();

// Makes SIGTERM and SIGINT close requests instead of ending the process. A second signal that arrives before
// the first was taken ends the process as usual (a program stuck in a box can still be stopped).
void PlatformCatchCloseSignals();

// 1 when a SIGTERM or SIGINT arrived since the last call (and arms the handler again).
int PlatformTakeCloseSignal();

// 1 while a SIGTERM or SIGINT waits to be taken (it is left for PlatformTakeCloseSignal).
int PlatformCloseSignalPending();
