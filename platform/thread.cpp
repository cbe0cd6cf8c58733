#include "platform/thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

struct PlatformLock {
  std::mutex m;
};

PlatformLock* PlatformCreateLock() { return new (std::nothrow) PlatformLock; }
void PlatformDestroyLock(PlatformLock* lock) { delete lock; }
void PlatformAcquireLock(PlatformLock* lock) { lock->m.lock(); }
void PlatformReleaseLock(PlatformLock* lock) { lock->m.unlock(); }

struct PlatformTimer {
  std::mutex m;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
};

// The timer's thread: waits one period on a steady clock, calls, and schedules the next call one period
// after the last due time (or after now, when a call ran later than a whole period).
static void TimerThread(PlatformTimer* t, uint32_t periodMs, void (*fn)(void*), void* user) {
  const auto period = std::chrono::milliseconds(periodMs);
  auto due = std::chrono::steady_clock::now() + period;
  std::unique_lock<std::mutex> hold(t->m);
  for (;;) {
    if (t->wake.wait_until(hold, due, [t] { return t->stop; })) return;
    hold.unlock();
    fn(user);
    hold.lock();
    auto now = std::chrono::steady_clock::now();
    due += period;
    if (due < now) due = now + period;
  }
}

PlatformTimer* PlatformStartTimer(uint32_t periodMs, void (*fn)(void* user), void* user) {
  if (!fn) return nullptr;
  if (periodMs == 0) periodMs = 1;
  PlatformTimer* t = new (std::nothrow) PlatformTimer;
  if (!t) return nullptr;
  try {
    t->thread = std::thread(TimerThread, t, periodMs, fn, user);
  } catch (...) {
    delete t;
    return nullptr;
  }
  return t;
}

void PlatformStopTimer(PlatformTimer* timer) {
  if (!timer) return;
  {
    std::lock_guard<std::mutex> hold(timer->m);
    timer->stop = true;
  }
  timer->wake.notify_all();
  timer->thread.join();
  delete timer;
}
