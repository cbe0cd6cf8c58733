/*
 * One atomic flag holds the request; posting sets it, and taking swaps in 0, returning the
 * previous value.
 */
#include "app/closerequest.h"

#include <atomic>

static std::atomic<int> s_closeRequested{0};

void PostCloseMessage() { s_closeRequested.store(1, std::memory_order_release); }

int CloseMessagePending() { return s_closeRequested.load(std::memory_order_acquire); }

int TakeCloseMessage() { return s_closeRequested.exchange(0, std::memory_order_acq_rel); }
