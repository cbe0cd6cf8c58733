// Fuzzes the .reg parser of the settings store: any bytes as the key's file. Every query stays within its
// buffer; a text written back parses to the same values; values set read back as set.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/settingsstore.h"

static const char* const kKey = "software\\Nolt\\BRIARCHORUS";
static const char* const kNames[] = {"A", "Volume", "FontName", "InstallDir", "q\"\\", "Mute", ""};

// Reads `name` with a buffer of `size` bytes plus guards; aborts on a write outside the buffer.
static std::string Query(PlatformSettingsKey* key, const char* name, uint32_t size) {
  std::string buf(size + 16, '\x5a');
  uint32_t got = size;
  if (!PlatformQuerySettingsValue(key, name, &buf[8], &got)) {
    if (got != size) abort();
    for (char c : buf)
      if (c != '\x5a') abort();
    return "<missing>";
  }
  if (got > size) abort();
  for (size_t i = 0; i < 8; i++)
    if (buf[i] != '\x5a' || buf[8 + size + i] != '\x5a') abort();
  return buf.substr(8, got);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlatformSettingsKey* key = PlatformOpenSettingsKeyFromText(kKey, (const char*)data, size);
  if (!key) abort();
  std::string before[7];
  for (int i = 0; i < 7; i++) {
    before[i] = Query(key, kNames[i], 1024);
    Query(key, kNames[i], 4);
    Query(key, kNames[i], 0);
  }
  // Written back untouched, the text means the same.
  std::string text = PlatformSettingsKeyText(key);
  PlatformSettingsKey* again = PlatformOpenSettingsKeyFromText(kKey, text.data(), text.size());
  for (int i = 0; i < 7; i++)
    if (Query(again, kNames[i], 1024) != before[i]) abort();
  PlatformCloseSettingsKey(again);

  // Values set from the input read back as set, after a trip through the text.
  std::string bytes((const char*)data, size > 64 ? 64 : size);
  uint32_t dword = 0;
  memcpy(&dword, bytes.data(), bytes.size() < 4 ? bytes.size() : 4);
  PlatformSetSettingsValue(key, "Volume", SETTINGS_BINARY, bytes.data(), (uint32_t)bytes.size());
  PlatformSetSettingsValue(key, "A", SETTINGS_DWORD, &dword, 4);
  PlatformSetSettingsValue(key, "FontName", SETTINGS_STRING, bytes.c_str(), (uint32_t)bytes.size() + 1);
  text = PlatformSettingsKeyText(key);
  PlatformCloseSettingsKey(key);
  again = PlatformOpenSettingsKeyFromText(kKey, text.data(), text.size());
  if (Query(again, "Volume", 1024) != bytes) abort();
  if (Query(again, "A", 1024) != std::string((const char*)&dword, 4)) abort();
  std::string str = std::string(bytes.c_str()) + '\0';
  if (Query(again, "FontName", 1024) != str) abort();
  for (int i = 3; i < 7; i++)
    if (kNames[i][0] && Query(again, kNames[i], 1024) != before[i]) abort();
  PlatformCloseSettingsKey(again);
  return 0;
}
