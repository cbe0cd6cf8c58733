#include "app/input.h"

#include <atomic>
#include <cstring>

#include "app/settings.h"
#include "platform/thread.h"

InputState KeyboardInput;
InputState PadInput;
MouseState MouseInput;
uint32_t MouseInUse = 1;
InputBuffersRecord InputBuffers;

const uint8_t KeyMapTable[kKeyMapCount] = {
    kDikUp,   kDikDown, kDikLeft, kDikRight, kDikReturn, kDikSpace, kDikLeftCtrl, kDikRightCtrl, kDikTab,
    kDikEscape, kDikF1, kDikF2,   kDikF3,    kDikF4,     kDikPad0,  kDikPad1,     kDikPad2,      kDikPad3,
    kDikPad4, kDikPad5, kDikPad6, kDikPad7,  kDikPad8,   kDikPad9,  kDik1,        kDik2,         kDik3,
    kDik4,    kDik5,
};

// The devices. Lifetime: InitDirectInput to ShutdownDirectInput. `lock` stands for the named semaphore of
// one that guards InputBuffers; null means the devices do not exist. `devicesOpen` is read by the poll under
// the lock.
static struct {
  PlatformLock* lock;
  PlatformTimer* timer;
  int devicesOpen;
  int swapButtons;  // read once when the devices open
  std::atomic<int> padEnabled;  // the EnableJoyPad setting as the main thread last saw it
} s_input;

int InitDirectInput() {
  if (s_input.lock) return 1;
  if (!PlatformInputOpen()) return 0;
  s_input.swapButtons = PlatformMouseButtonsSwapped();
  s_input.lock = PlatformCreateLock();
  if (!s_input.lock) {
    ShutdownDirectInput();
    return 0;
  }
  s_input.padEnabled = Settings.EnableJoyPad != 0;
  s_input.devicesOpen = 1;
  return 1;
}

static void PollTimer(void*) { PollInputDevices(); }

int StartInputTimer() {
  if (!s_input.lock) return 0;
  if (s_input.timer) return 1;
  PlatformAcquireLock(s_input.lock);
  memset(&InputBuffers, 0, sizeof InputBuffers);
  PlatformReleaseLock(s_input.lock);
  s_input.timer = PlatformStartTimer(16, PollTimer, nullptr);
  if (!s_input.timer) return 0;
  PlatformAcquireLock(s_input.lock);
  InputBuffers.timerRunning = 1;
  PlatformReleaseLock(s_input.lock);
  return 1;
}

// Zeroes buffer i (keys, motion sums, mouse and pad states).
static void ZeroBuffer(uint32_t i) {
  memset(InputBuffers.keys[i], 0, sizeof InputBuffers.keys[i]);
  InputBuffers.dx[i] = InputBuffers.dy[i] = InputBuffers.dz[i] = 0;
  InputBuffers.mouse[i] = PlatformMouseReading{};
  InputBuffers.pad[i] = PlatformPadReading{};
}

// a + b, held at the ends of the i32 range instead of wrapping.
static int32_t AddSaturated(int32_t a, int32_t b) {
  int64_t s = (int64_t)a + b;
  return (int32_t)(s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : s);
}

void PollInputDevices() {
  PlatformLock* lock = s_input.lock;
  if (!lock) return;
  PlatformAcquireLock(lock);
  if (!s_input.devicesOpen) {
    PlatformReleaseLock(lock);
    return;
  }
  if (InputBuffers.snapshotTaken) {
    InputBuffers.current ^= 1;
    InputBuffers.snapshotTaken = 0;
    ZeroBuffer(InputBuffers.current);
  }
  // A device that cannot be read reads as all zero for this poll.
  uint8_t keys[kPlatformKeyCount];
  PlatformMouseReading mouse;
  PlatformPadReading pad;
  PlatformReadKeyboard(keys);
  PlatformReadMouse(&mouse);
  // A disabled pad is still read, so that presses made meanwhile do not show once it is enabled again.
  if (!PlatformReadPad(&pad) || !s_input.padEnabled.load(std::memory_order_relaxed)) pad = PlatformPadReading{};
  uint32_t i = InputBuffers.current;
  for (int k = 0; k < kPlatformKeyCount; k++) InputBuffers.keys[i][k] |= keys[k];
  InputBuffers.dx[i] = AddSaturated(InputBuffers.dx[i], mouse.dx);
  InputBuffers.dy[i] = AddSaturated(InputBuffers.dy[i], mouse.dy);
  InputBuffers.dz[i] = AddSaturated(InputBuffers.dz[i], mouse.dz);
  for (int b = 0; b < kPlatformMouseButtons; b++) InputBuffers.mouse[i].buttons[b] |= mouse.buttons[b];
  // The axes are ORed as the words they are: a stick read once up and once down reads up (negative).
  InputBuffers.pad[i].x |= pad.x;
  InputBuffers.pad[i].y |= pad.y;
  for (int b = 0; b < kPlatformPadButtons; b++) InputBuffers.pad[i].buttons[b] |= pad.buttons[b];
  PlatformReleaseLock(lock);
}

// held := now; pressed := new bits; released := bits gone.
static void UpdateBits(uint32_t now, uint32_t* held, uint32_t* pressed, uint32_t* released) {
  uint32_t old = *held, change = now ^ old;
  *held = now;
  *pressed = now & change;
  *released = old & change;
}

void TakeInputSnapshot(const uint8_t* keyMap, InputState* keyboard, MouseState* mouse, InputState* pad,
                       uint32_t mouseInClient) {
  if (!s_input.lock) return;
  s_input.padEnabled.store(Settings.EnableJoyPad != 0, std::memory_order_relaxed);  // the setting may change
  PlatformAcquireLock(s_input.lock);
  uint32_t i = InputBuffers.current;
  InputBuffers.snapshotTaken = 1;
  PlatformReleaseLock(s_input.lock);
  // Buffer i is read without the lock: the next poll moves to the other buffer and does not come back to
  // this one before a later snapshot claims that.
  const uint8_t* keys = InputBuffers.keys[i];
  uint32_t k = 0;
  for (int bit = 0; bit < kKeyMapCount; bit++)
    if (keys[keyMap[bit]] & 0x80) k |= 1u << bit;
  if (keys[kDikPadEnter] & 0x80) k |= 1u << kKeyBitReturn;
  UpdateBits(k, &keyboard->held, &keyboard->pressed, &keyboard->released);

  if (mouseInClient) {
    mouse->dx = InputBuffers.dx[i];
    mouse->dy = InputBuffers.dy[i];
    mouse->wheel = InputBuffers.dz[i];
    const uint8_t* b = InputBuffers.mouse[i].buttons;
    uint32_t m = 0;
    for (int bit = 0; bit < kPlatformMouseButtons; bit++)
      if (b[bit] & 0x80) m |= 1u << bit;
    if (s_input.swapButtons) m = (m & ~3u) | ((m & 1u) << 1) | ((m >> 1) & 1u);
    uint32_t held = mouse->held, pressed, released;
    UpdateBits(m, &held, &pressed, &released);
    mouse->held = (uint16_t)held, mouse->pressed = (uint16_t)pressed, mouse->released = (uint16_t)released;
  } else {
    // The pointer is not the game's: no buttons, and no motion either (it would switch to mouse mode).
    *mouse = MouseState{};
  }

  if (PlatformPadAttached()) {
    const PlatformPadReading& p = InputBuffers.pad[i];
    uint32_t bits = 0;
    if (p.y < 0) bits |= 1u << kPadBitUp;
    if (p.y > 0) bits |= 1u << kPadBitDown;
    if (p.x < 0) bits |= 1u << kPadBitLeft;
    if (p.x > 0) bits |= 1u << kPadBitRight;
    for (int b = 0; b < kPlatformPadButtons; b++)
      if (p.buttons[b]) bits |= 1u << (kPadBitButton0 + b);
    UpdateBits(bits, &pad->held, &pad->pressed, &pad->released);
  } else {
    *pad = InputState{};
  }
}

void ClearInputBuffers() {
  if (!s_input.lock) return;
  PlatformAcquireLock(s_input.lock);
  ZeroBuffer(0);
  ZeroBuffer(1);
  InputBuffers.snapshotTaken = 1;
  PlatformReleaseLock(s_input.lock);
}

void ShutdownDirectInput() {
  // The timer goes first and is waited for: no poll runs or starts once the devices are released.
  if (s_input.timer) PlatformStopTimer(s_input.timer);
  s_input.timer = nullptr;
  if (s_input.lock) {
    PlatformAcquireLock(s_input.lock);
    InputBuffers.timerRunning = 0;
    s_input.devicesOpen = 0;
    PlatformReleaseLock(s_input.lock);
  }
  PlatformInputClose();
  PlatformDestroyLock(s_input.lock);
  s_input.lock = nullptr;
}
