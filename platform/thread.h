// Threads for the engine's periodic work: a lock that stands for a counting semaphore of one, and a periodic
// timer that calls a function on its own thread.
//
// Lifetime: each object lives from its Create/Start to its Destroy/Stop; neither may be used afterwards.
#pragma once
#include <cstdint>

struct PlatformLock;
struct PlatformTimer;

// A lock taken without a time limit and released by the thread that took it. Null when no memory.
PlatformLock* PlatformCreateLock();
void PlatformDestroyLock(PlatformLock* lock);  // null is allowed; the lock must not be held
void PlatformAcquireLock(PlatformLock* lock);
void PlatformReleaseLock(PlatformLock* lock);

// Calls `fn(user)` every `periodMs` milliseconds (at least 1) on a thread of its own, first one period after
// the start. A call that runs late is not repeated to catch up. Null when the thread cannot be started.
PlatformTimer* PlatformStartTimer(uint32_t periodMs, void (*fn)(void* user), void* user);

// Stops the timer and waits for its thread: when this returns no call is running and none will start.
// Null is allowed. Must not be called from the timer's own function.
void PlatformStopTimer(PlatformTimer* timer);
