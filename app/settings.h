// The player's settings and the installation paths.
//
// Lifetime: one global record, zero at process start, filled from the settings store at start-up, changed in
// memory by the configuration screen and the full-screen toggle, and written back once when the window closes.
#pragma once
#include <cstdint>

struct SettingsRecord {
  uint32_t InstallType;   // 0: sound archives from InstallSrc; 1: voices from InstallSrc; 2+: all from InstallDir
  uint32_t Volume[3];     // [0] voices, [1] effects, [2] music; 0..1000
  uint32_t MsgSpeed;      // reveal speed 0..3 (3: whole message at once)
  uint32_t AutoMsg;       // auto-advance wait in seconds 0..9
  uint32_t SysChar;       // loaded and saved only
  uint32_t SkipType;      // non-zero: skipping stops at an unread message
  uint32_t RButtonMode;   // right-click: 0 hides the message window, 1 glides to the menu
  uint32_t UseFilt;       // non-zero: filtered scaling
  uint32_t AutoSkip;      // non-zero: read-skip of messages already read
  uint32_t DisplayMode;   // non-zero: full screen
  uint32_t Mute[3];       // [0] voices, [1] effects, [2] music; non-zero: that group is not started
  uint32_t FontShadow;    // non-zero: text drawn with a shadow
  uint32_t EnableJoyPad;  // non-zero: the game controller is polled
  uint32_t SystemDraw;    // non-zero: the system cursor stays visible
  uint32_t EffectSkip;    // non-zero: transitions, fades and slides shortened or skipped
  uint32_t DeactiveSnd;   // non-zero: sound goes on while the window is inactive
  int32_t WndPos[2];      // windowed: left and top of the window with its title bar and borders
  int32_t MsgPos[2];      // message window position (read through GetMessageWindowPos)
  char FontName[1024];    // text font face name (code page 932), always terminated in memory
  char InstallDir[260];   // installation folder: archives, scripts, savedata; empty = current folder
  char InstallSrc[260];   // installation source folder
};

extern SettingsRecord Settings;

// Reads every setting from key "software\<maker>\<product>" of the settings store. A value that is missing, or
// larger than its field, leaves the field as it was; the three text fields end terminated. 0 when the key
// cannot be opened (the record is then untouched).
int LoadSettings(const char* maker, const char* product);

// Writes the player's settings back to the key; the installation values (InstallType, InstallDir, InstallSrc)
// are never written. 0 when the key cannot be opened (it is never created) or its file cannot be written.
int SaveSettings(const char* maker, const char* product);

// The message window's origin on the 800 x 600 frame: MsgPos, with x := 0 when the 800-wide window would pass
// the right edge and y := 460 when the 140-high window would pass the bottom. Negative coordinates stay.
void GetMessageWindowPos(int32_t* x, int32_t* y);
