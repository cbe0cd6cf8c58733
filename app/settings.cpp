/*
 * Keeps the single settings record and moves it between memory and the settings store key
 * software\<maker>\<product>. LoadSettings reads each value into its field at that field's own
 * size, closes the key, and then terminates the three text fields on a whole code page 932
 * character. SaveSettings writes the player's fields back as raw bytes, and the font name as a
 * terminated string taken from a scratch copy. GetMessageWindowPos clamps the stored message
 * window position to the frame.
 */
#include "app/settings.h"

#include <cstring>
#include <string>

#include "platform/cp932.h"
#include "platform/settingsstore.h"

// Has static storage, so a value absent from the store leaves its field at zero.
SettingsRecord Settings;

// A null maker or product counts as empty: maker A and product B give software\A\B, while a null
// maker gives software followed by two backslashes and then B.
static std::string SettingsKeyPath(const char* maker, const char* product) {
  return std::string("software\\") + (maker ? maker : "") + "\\" + (product ? product : "");
}

// Reads one value into a field of `size` bytes; a missing or larger value leaves the field alone.
static void QueryField(PlatformSettingsKey* key, const char* name, void* field, uint32_t size) {
  // `size` is a local copy passed by address, so whatever the store writes back into it is dropped
  // on return.
  PlatformQuerySettingsValue(key, name, field, &size);
}

// Ends a text field with a terminator inside it, cut after its last whole character.
static void TerminateField(char* field, size_t size) {
  size_t n = 0;
  while (n < size && field[n]) {
    size_t len = Cp932CharLength(field + n);
    // Worked example: with size 1024, a two-byte character at 1022 would end at 1024, which is
    // more than 1023, so the loop stops and the terminator goes at 1022.
    if (n + len > size - 1) break;
    n += len;
  }
  // A step is taken only when it ends at or below size - 1, so n never passes size - 1 and this
  // write stays inside the field.
  field[n] = '\0';
}

int LoadSettings(const char* maker, const char* product) {
  PlatformSettingsKey* key = PlatformOpenSettingsKey(SettingsKeyPath(maker, product).c_str());
  if (!key) return 0;
  SettingsRecord& s = Settings;
  // InstallType, InstallDir and InstallSrc are read here, but SaveSettings never writes them.
  QueryField(key, "InstallType", &s.InstallType, sizeof s.InstallType);
  QueryField(key, "AutoSkip", &s.AutoSkip, sizeof s.AutoSkip);
  QueryField(key, "DisplayMode", &s.DisplayMode, sizeof s.DisplayMode);
  QueryField(key, "WndPos", s.WndPos, sizeof s.WndPos);
  QueryField(key, "Volume", s.Volume, sizeof s.Volume);
  QueryField(key, "Mute", s.Mute, sizeof s.Mute);
  QueryField(key, "MsgPos", s.MsgPos, sizeof s.MsgPos);
  QueryField(key, "MsgSpeed", &s.MsgSpeed, sizeof s.MsgSpeed);
  QueryField(key, "FontShadow", &s.FontShadow, sizeof s.FontShadow);
  QueryField(key, "EnableJoyPad", &s.EnableJoyPad, sizeof s.EnableJoyPad);
  QueryField(key, "SystemDraw", &s.SystemDraw, sizeof s.SystemDraw);
  QueryField(key, "EffectSkip", &s.EffectSkip, sizeof s.EffectSkip);
  QueryField(key, "FontName", s.FontName, sizeof s.FontName);
  QueryField(key, "InstallDir", s.InstallDir, sizeof s.InstallDir);
  QueryField(key, "InstallSrc", s.InstallSrc, sizeof s.InstallSrc);
  QueryField(key, "AutoMsg", &s.AutoMsg, sizeof s.AutoMsg);
  QueryField(key, "SysChar", &s.SysChar, sizeof s.SysChar);
  QueryField(key, "SkipType", &s.SkipType, sizeof s.SkipType);
  QueryField(key, "UseFilt", &s.UseFilt, sizeof s.UseFilt);
  QueryField(key, "RButtonMode", &s.RButtonMode, sizeof s.RButtonMode);
  QueryField(key, "DeactiveSnd", &s.DeactiveSnd, sizeof s.DeactiveSnd);
  // The close result is ignored when reading; once the key has opened, the function returns 1 even
  // if no value was found.
  PlatformCloseSettingsKey(key);
  // A stored text may fill its field without a terminator (or hold binary data): the record keeps strings.
  TerminateField(s.FontName, sizeof s.FontName);
  TerminateField(s.InstallDir, sizeof s.InstallDir);
  TerminateField(s.InstallSrc, sizeof s.InstallSrc);
  return 1;
}

// Each field is sent raw at its in-memory size: 4 bytes for a uint32_t field and 8 for WndPos.
static void SetBinary(PlatformSettingsKey* key, const char* name, const void* field, uint32_t size) {
  PlatformSetSettingsValue(key, name, SETTINGS_BINARY, field, size);
}

// No single write is checked; the caller gets the close result, which is what reports a file that
// could not be written.
int SaveSettings(const char* maker, const char* product) {
  PlatformSettingsKey* key = PlatformOpenSettingsKey(SettingsKeyPath(maker, product).c_str());
  if (!key) return 0;
  const SettingsRecord& s = Settings;
  SetBinary(key, "AutoSkip", &s.AutoSkip, sizeof s.AutoSkip);
  SetBinary(key, "DisplayMode", &s.DisplayMode, sizeof s.DisplayMode);
  SetBinary(key, "WndPos", s.WndPos, sizeof s.WndPos);
  SetBinary(key, "Volume", s.Volume, sizeof s.Volume);
  SetBinary(key, "Mute", s.Mute, sizeof s.Mute);
  SetBinary(key, "MsgPos", s.MsgPos, sizeof s.MsgPos);
  SetBinary(key, "MsgSpeed", &s.MsgSpeed, sizeof s.MsgSpeed);
  SetBinary(key, "FontShadow", &s.FontShadow, sizeof s.FontShadow);
  SetBinary(key, "EnableJoyPad", &s.EnableJoyPad, sizeof s.EnableJoyPad);
  SetBinary(key, "SystemDraw", &s.SystemDraw, sizeof s.SystemDraw);
  SetBinary(key, "EffectSkip", &s.EffectSkip, sizeof s.EffectSkip);
  // The string and its terminator, from a terminated copy even if something left the field unterminated.
  char fontName[sizeof s.FontName];
  // The record is const here, so the terminating pass runs on a copy.
  memcpy(fontName, s.FontName, sizeof fontName);
  TerminateField(fontName, sizeof fontName);
  // The length includes the terminator: a five-byte name is stored as six bytes.
  PlatformSetSettingsValue(key, "FontName", SETTINGS_STRING, fontName, (uint32_t)strlen(fontName) + 1);
  SetBinary(key, "AutoMsg", &s.AutoMsg, sizeof s.AutoMsg);
  SetBinary(key, "SysChar", &s.SysChar, sizeof s.SysChar);
  SetBinary(key, "SkipType", &s.SkipType, sizeof s.SkipType);
  SetBinary(key, "UseFilt", &s.UseFilt, sizeof s.UseFilt);
  SetBinary(key, "RButtonMode", &s.RButtonMode, sizeof s.RButtonMode);
  SetBinary(key, "DeactiveSnd", &s.DeactiveSnd, sizeof s.DeactiveSnd);
  return PlatformCloseSettingsKey(key);
}

void GetMessageWindowPos(int32_t* x, int32_t* y) {
  // Worked example: MsgPos (120, 500) gives (0, 460), and (-30, 200) stays (-30, 200).
  int32_t px = Settings.MsgPos[0];
  int32_t py = Settings.MsgPos[1];
  if (px > 0) px = 0;      // an 800-wide window on an 800-wide frame
  if (py > 460) py = 460;  // 140 high on 600
  *x = px;
  *y = py;
}
