// Settings store: a small registry in place of the system's, one key per file.
//
// The key "software\<maker>\<product>" under the current user is the file $XDG_CONFIG_HOME/<maker>/<product>.reg
// (~/.config when XDG_CONFIG_HOME is unset or not absolute), in REGEDIT4 text form:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\software\Nolt\BRIARCHORUS]
//   "Volume"=hex:e8,03,00,00,e8,03,00,00,e8,03,00,00
//   "MsgSpeed"=dword:00000002
//   "FontName"="IPAGothic"
//
// A key is opened, never created: a missing file is a missing key. Values are read from the key's own section;
// other sections, comments (';'), blank lines and values the program never asks for are kept as they stand when
// the file is written back. String values are UTF-8 text in the file (friendly to a person editing it) and code
// page 932 bytes in memory; a string that is not valid UTF-8, or has no code page 932 form, is read as its raw
// bytes. Whatever its stored type, a value reads as raw bytes: a dword as 4 little-endian bytes, a string as its
// bytes and a terminating NUL, hex data as its bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum PlatformSettingsValueType {
  SETTINGS_BINARY = 0,  // written as hex:
  SETTINGS_DWORD = 1,   // written as dword: (4 bytes)
  SETTINGS_STRING = 2,  // code page 932 bytes up to their NUL, written as "text"
};

struct PlatformSettingsKey;

// The file that holds key `path` ("software\maker\product"): 1 and `*out` filled, or 0 for a path of another
// shape, a maker or product that is not a plain file name, or no configuration folder.
int PlatformSettingsKeyFile(const char* path, char* out, size_t outSize);

// Opens key `path` ("software\maker\product") for reading and writing. Null when its file does not exist or
// cannot be read. The key lives until PlatformCloseSettingsKey.
PlatformSettingsKey* PlatformOpenSettingsKey(const char* path);

// Reads value `name` (matched without regard to ASCII case) into `data`, whose size is `*size`. Returns 1 and
// sets `*size` to the value's size when the value exists and fits; returns 0 and leaves `data` untouched when
// it is missing, deleted or larger than `*size`.
int PlatformQuerySettingsValue(PlatformSettingsKey* key, const char* name, void* data, uint32_t* size);

// Sets value `name` in memory: `size` bytes of `data` as binary, 4 bytes as a dword, or the code page 932
// string in `data` (up to its NUL, at most `size` bytes) as a string. A string that has no UTF-8 form is written
// as hex bytes, terminator included, so that it reads back unchanged. Returns 1, or 0 for a bad argument.
int PlatformSetSettingsValue(PlatformSettingsKey* key, const char* name, int type, const void* data, uint32_t size);

// Closes the key; when a value was set, first rewrites the file through a temporary file that is synced and
// renamed over it. Returns 1, or 0 when the file had to be written and could not be.
int PlatformCloseSettingsKey(PlatformSettingsKey* key);

// A key made from `size` bytes of .reg text instead of a file, for the parser's fuzz target and tests: it
// queries and sets values like any key, and closing it writes nothing. Null for a path of another shape.
PlatformSettingsKey* PlatformOpenSettingsKeyFromText(const char* path, const char* text, size_t size);

// The text the key's file holds, or would hold after the values set so far.
std::string PlatformSettingsKeyText(const PlatformSettingsKey* key);
