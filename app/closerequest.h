// The close request: the one way any part of the engine asks the program to close (a fatal script error, the
// player's quit, a signal). The request is recorded here and carried out once, by the main loop, between passes,
// so that nothing is freed under code that is still running.
#pragma once

// Records a close request (any thread may call it).
void PostCloseMessage();

// 1 once a close was requested and not yet taken.
int CloseMessagePending();

// Takes the pending request (the main loop, between passes): returns 1 when one was pending.
int TakeCloseMessage();
