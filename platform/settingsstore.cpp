#include "platform/settingsstore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"

// A settings file larger than this is not a settings file: it is refused like a missing one.
static const int64_t kMaxSettingsFileSize = 4 * 1024 * 1024;

enum SettingsLineKind { LINE_OTHER = 0, LINE_SECTION = 1, LINE_VALUE = 2 };

// One logical line of the file. `raw` is written back unchanged unless the value is set; a hex value continued
// over several physical lines keeps them joined by '\n' in one `raw`.
struct SettingsLine {
  std::string raw;
  int kind;
  int ours;          // section: this key's own; value: inside this key's section
  std::string name;  // value name, escapes resolved
  int valid;         // value: 1 when its data parsed (0 for a deleted "-" or malformed value)
  std::string data;  // value bytes
};

struct PlatformSettingsKey {
  std::string folder;  // empty for a key made from text
  std::string fileName;
  std::string keyName;  // "HKEY_CURRENT_USER\software\maker\product"
  std::vector<SettingsLine> lines;
  int dirty;
};

static int EqualNoCase(const std::string& a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return 0;
  for (size_t i = 0; i < n; i++) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x + 32);
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y + 32);
    if (x != y) return 0;
  }
  return 1;
}

static int IsSpace(char c) { return c == ' ' || c == '\t'; }

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits "software\maker\product" and checks its parts; fills the key's names.
static int SplitKeyPath(const char* path, std::string* maker, std::string* product) {
  if (!path) return 0;
  std::vector<std::string> parts(1);
  for (const char* p = path; *p; p++) {
    if (*p == '\\')
      parts.emplace_back();
    else
      parts.back().push_back(*p);
  }
  if (parts.size() != 3 || !EqualNoCase(parts[0], "software")) return 0;
  if (!PlatformIsPlainName(parts[1].c_str()) || !PlatformIsPlainName(parts[2].c_str())) return 0;
  *maker = parts[1];
  *product = parts[2];
  return 1;
}

static std::string ConfigFolder() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.config";
  return "";
}

int PlatformSettingsKeyFile(const char* path, char* out, size_t outSize) {
  std::string maker, product;
  if (!SplitKeyPath(path, &maker, &product) || !out || outSize == 0) return 0;
  std::string base = ConfigFolder();
  if (base.empty()) return 0;
  std::string file = base + "/" + maker + "/" + product + ".reg";
  if (file.size() + 1 > outSize) return 0;
  memcpy(out, file.c_str(), file.size() + 1);
  return 1;
}

// Reads a quoted text starting at s[*pos] == '"', resolving \\ and \" (any other backslash stays as written).
// Leaves *pos after the closing quote. 0 when the quote is not closed.
static int ParseQuoted(const std::string& s, size_t* pos, std::string* out) {
  size_t i = *pos + 1;
  out->clear();
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      return 1;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out->push_back(s[i + 1]);
      i += 2;
      continue;
    }
    out->push_back(c);
    i++;
  }
  return 0;
}

// Parses hex bytes "01,02, ff" (continuation backslashes already removed). 0 for any malformed byte.
static int ParseHexList(const std::string& s, std::string* out) {
  size_t i = 0;
  out->clear();
  for (;;) {
    while (i < s.size() && (IsSpace(s[i]) || s[i] == '\n')) i++;
    if (i == s.size()) return out->empty();  // an empty list; a trailing comma is malformed
    int hi = HexDigit(s[i]);
    if (hi < 0) return 0;
    int v = hi;
    i++;
    if (i < s.size() && HexDigit(s[i]) >= 0) {
      v = v * 16 + HexDigit(s[i]);
      i++;
    }
    out->push_back((char)v);
    while (i < s.size() && IsSpace(s[i])) i++;
    if (i == s.size()) return 1;
    if (s[i] != ',') return 0;
    i++;
  }
}

// Parses the data after '=' into the value's bytes. 0 for malformed data or a deletion ("-").
static int ParseData(const std::string& d, std::string* out) {
  size_t end = d.size();
  while (end > 0 && IsSpace(d[end - 1])) end--;
  std::string s = d.substr(0, end);
  if (!s.empty() && s[0] == '"') {
    size_t pos = 0;
    std::string text;
    if (!ParseQuoted(s, &pos, &text) || pos != s.size()) return 0;
    std::string cp932;
    if (Utf8ToCp932(text.c_str(), &cp932) && cp932.find('\0') == std::string::npos)
      *out = cp932;
    else
      *out = text;  // not UTF-8, or not expressible in code page 932: its bytes as they stand
    out->push_back('\0');
    return 1;
  }
  if (s.compare(0, 6, "dword:") == 0) {
    std::string digits = s.substr(6);
    if (digits.empty() || digits.size() > 8) return 0;
    uint32_t v = 0;
    for (char c : digits) {
      int h = HexDigit(c);
      if (h < 0) return 0;
      v = v * 16 + (uint32_t)h;
    }
    out->assign(4, '\0');
    for (int i = 0; i < 4; i++) (*out)[i] = (char)(v >> (8 * i));
    return 1;
  }
  if (s.compare(0, 3, "hex") == 0) {
    size_t i = 3;
    if (i < s.size() && s[i] == '(') {
      size_t close = s.find(')', i);
      if (close == std::string::npos || close == i + 1) return 0;
      for (size_t k = i + 1; k < close; k++)
        if (HexDigit(s[k]) < 0) return 0;
      i = close + 1;
    }
    if (i >= s.size() || s[i] != ':') return 0;
    return ParseHexList(s.substr(i + 1), out);
  }
  return 0;
}

// Fills a line's kind, name and data from its raw text (a hex value's continuation lines included).
static void ParseLine(SettingsLine* line, const std::string& keyName, int inKey) {
  const std::string& raw = line->raw;
  size_t i = 0;
  while (i < raw.size() && IsSpace(raw[i])) i++;
  line->kind = LINE_OTHER;
  line->ours = 0;
  line->valid = 0;
  if (i < raw.size() && raw[i] == '[') {
    size_t end = raw.size();
    while (end > i && IsSpace(raw[end - 1])) end--;
    if (end > i + 1 && raw[end - 1] == ']') {
      line->kind = LINE_SECTION;
      line->ours = EqualNoCase(raw.substr(i + 1, end - i - 2), keyName.c_str());
    }
    return;
  }
  if (i >= raw.size() || raw[i] != '"') return;
  size_t pos = i;
  std::string name;
  if (!ParseQuoted(raw, &pos, &name)) return;
  while (pos < raw.size() && IsSpace(raw[pos])) pos++;
  if (pos >= raw.size() || raw[pos] != '=') return;
  pos++;
  while (pos < raw.size() && IsSpace(raw[pos])) pos++;
  line->kind = LINE_VALUE;
  line->ours = inKey;
  line->name = name;
  // Continuation lines of hex data: drop each line's trailing backslash before parsing the list.
  std::string data = raw.substr(pos);
  if (data.compare(0, 3, "hex") == 0) {
    std::string joined;
    size_t start = 0;
    while (start <= data.size()) {
      size_t nl = data.find('\n', start);
      std::string part = data.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      size_t e = part.size();
      while (e > 0 && IsSpace(part[e - 1])) e--;
      if (e > 0 && part[e - 1] == '\\') e--;  // also on the last line: a file may end mid-value
      joined += part.substr(0, e);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    data = joined;
  }
  line->valid = ParseData(data, &line->data);
}

// 1 when the logical line so far is a hex value whose last physical line ends in a backslash.
static int ContinuesHex(const std::string& raw) {
  size_t i = 0;
  while (i < raw.size() && IsSpace(raw[i])) i++;
  if (i >= raw.size() || raw[i] != '"') return 0;
  size_t pos = i;
  std::string name;
  if (!ParseQuoted(raw, &pos, &name)) return 0;
  while (pos < raw.size() && IsSpace(raw[pos])) pos++;
  if (pos >= raw.size() || raw[pos] != '=') return 0;
  pos++;
  while (pos < raw.size() && IsSpace(raw[pos])) pos++;
  if (raw.compare(pos, 3, "hex") != 0) return 0;
  size_t e = raw.size();
  while (e > 0 && IsSpace(raw[e - 1])) e--;
  return e > 0 && raw[e - 1] == '\\';
}

static void ParseText(PlatformSettingsKey* key, const char* text, size_t size) {
  key->lines.clear();
  std::vector<std::string> physical;
  size_t start = 0;
  while (start < size) {
    const char* nl = (const char*)memchr(text + start, '\n', size - start);
    size_t end = nl ? (size_t)(nl - text) : size;
    std::string l(text + start, end - start);
    while (!l.empty() && l.back() == '\r') l.pop_back();
    physical.push_back(l);
    start = end + 1;
  }
  int inKey = 0;
  for (size_t p = 0; p < physical.size(); p++) {
    SettingsLine line;
    line.raw = physical[p];
    while (ContinuesHex(line.raw) && p + 1 < physical.size()) line.raw += "\n" + physical[++p];
    ParseLine(&line, key->keyName, inKey);
    if (line.kind == LINE_SECTION) inKey = line.ours;
    key->lines.push_back(line);
  }
}

static PlatformSettingsKey* NewKey(const char* path) {
  std::string maker, product;
  if (!SplitKeyPath(path, &maker, &product)) return nullptr;
  PlatformSettingsKey* key = new PlatformSettingsKey();
  key->keyName = "HKEY_CURRENT_USER\\software\\" + maker + "\\" + product;
  key->fileName = product + ".reg";
  key->dirty = 0;
  return key;
}

PlatformSettingsKey* PlatformOpenSettingsKey(const char* path) {
  std::string maker, product;
  if (!SplitKeyPath(path, &maker, &product)) return nullptr;
  std::string base = ConfigFolder();
  if (base.empty()) return nullptr;
  std::string folder = base + "/" + maker;
  FILE* f = PlatformOpenFile(folder.c_str(), (product + ".reg").c_str(), "rb");
  if (!f) return nullptr;
  int64_t size = PlatformFileSize(f);
  if (size < 0 || size > kMaxSettingsFileSize) {
    fclose(f);
    return nullptr;
  }
  std::string text((size_t)size, '\0');
  size_t got = size ? fread(&text[0], 1, (size_t)size, f) : 0;
  fclose(f);
  if (got != (size_t)size) return nullptr;
  PlatformSettingsKey* key = NewKey(path);
  key->folder = folder;
  ParseText(key, text.data(), text.size());
  return key;
}

PlatformSettingsKey* PlatformOpenSettingsKeyFromText(const char* path, const char* text, size_t size) {
  PlatformSettingsKey* key = NewKey(path);
  if (!key) return nullptr;
  ParseText(key, text, size);
  return key;
}

// The last value line of this key named `name`: later lines override earlier ones, as an import would.
static SettingsLine* FindValue(PlatformSettingsKey* key, const char* name) {
  SettingsLine* found = nullptr;
  for (SettingsLine& l : key->lines)
    if (l.kind == LINE_VALUE && l.ours && EqualNoCase(l.name, name)) found = &l;
  return found;
}

int PlatformQuerySettingsValue(PlatformSettingsKey* key, const char* name, void* data, uint32_t* size) {
  if (!key || !name || !size) return 0;
  SettingsLine* l = FindValue(key, name);
  if (!l || !l->valid || l->data.size() > *size) return 0;
  if (!l->data.empty()) memcpy(data, l->data.data(), l->data.size());
  *size = (uint32_t)l->data.size();
  return 1;
}

static std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

static std::string HexText(const std::string& bytes) {
  std::string out = "hex:";
  char b[4];
  for (size_t i = 0; i < bytes.size(); i++) {
    snprintf(b, sizeof b, i ? ",%02x" : "%02x", (unsigned char)bytes[i]);
    out += b;
  }
  return out;
}

int PlatformSetSettingsValue(PlatformSettingsKey* key, const char* name, int type, const void* data, uint32_t size) {
  if (!key || !name || (!data && size)) return 0;
  for (const char* p = name; *p; p++)
    if (*p == '\n' || *p == '\r') return 0;
  std::string bytes;
  std::string text;
  if (type == SETTINGS_BINARY) {
    bytes.assign((const char*)data, size);
    text = HexText(bytes);
  } else if (type == SETTINGS_DWORD) {
    if (size != 4) return 0;
    bytes.assign((const char*)data, 4);
    const unsigned char* b = (const unsigned char*)data;
    char t[16];
    snprintf(t, sizeof t, "dword:%08x", (unsigned)(b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24));
    text = t;
  } else if (type == SETTINGS_STRING) {
    size_t n = data ? strnlen((const char*)data, size) : 0;
    std::string cp932((const char*)data, n);
    std::string utf8 = Cp932ToUtf8(cp932.c_str());
    std::string back;
    bytes = cp932;
    bytes.push_back('\0');
    // Written as text only when it reads back as the same bytes and keeps to one line.
    if (Utf8ToCp932(utf8.c_str(), &back) && back == cp932 && utf8.find_first_of("\r\n") == std::string::npos)
      text.append("\"").append(Escape(utf8)).append("\"");
    else
      text = HexText(bytes);
  } else {
    return 0;
  }
  // Appended piece by piece: GCC 12 at -O3 misreads a chain of operator+ as an overlapping copy.
  std::string raw;
  raw.append("\"").append(Escape(name)).append("\"=").append(text);
  key->dirty = 1;
  SettingsLine* existing = FindValue(key, name);
  if (existing) {
    existing->raw = raw;
    existing->data = bytes;
    existing->valid = 1;
    return 1;
  }
  SettingsLine line;
  line.raw = raw;
  line.kind = LINE_VALUE;
  line.ours = 1;
  line.name = name;
  line.valid = 1;
  line.data = bytes;
  // After this key's last value, else right after its section line; else a new section at the end.
  size_t at = key->lines.size();
  int found = 0;
  for (size_t i = key->lines.size(); i-- > 0;) {
    const SettingsLine& l = key->lines[i];
    if ((l.kind == LINE_VALUE || l.kind == LINE_SECTION) && l.ours) {
      at = i + 1;
      found = 1;
      break;
    }
  }
  if (!found) {
    std::vector<SettingsLine> add;
    auto plain = [](const std::string& raw) {
      SettingsLine l;
      l.raw = raw;
      l.kind = LINE_OTHER;
      l.ours = 0;
      l.valid = 0;
      return l;
    };
    if (key->lines.empty() || (key->lines.size() == 1 && key->lines[0].raw.empty())) {
      key->lines.clear();
      add.push_back(plain("REGEDIT4"));
    }
    add.push_back(plain(""));
    SettingsLine section = plain("[" + key->keyName + "]");
    section.kind = LINE_SECTION;
    section.ours = 1;
    add.push_back(section);
    // Drop blank lines at the end so that the new section follows one blank line.
    while (!key->lines.empty() && key->lines.back().kind == LINE_OTHER && key->lines.back().raw.empty())
      key->lines.pop_back();
    key->lines.insert(key->lines.end(), add.begin(), add.end());
    at = key->lines.size();
  }
  key->lines.insert(key->lines.begin() + (ptrdiff_t)at, line);
  return 1;
}

std::string PlatformSettingsKeyText(const PlatformSettingsKey* key) {
  std::string out;
  if (!key) return out;
  for (const SettingsLine& l : key->lines) {
    out += l.raw;
    out += "\n";
    // Hex data whose continuation never came (the file ended) would take the next line as its own.
    if (l.kind == LINE_VALUE && ContinuesHex(l.raw)) out += "\n";
  }
  return out;
}

int PlatformCloseSettingsKey(PlatformSettingsKey* key) {
  if (!key) return 0;
  int ok = 1;
  if (key->dirty && !key->folder.empty()) {
    std::string text = PlatformSettingsKeyText(key);
    ok = PlatformWriteFileAtomic(key->folder.c_str(), key->fileName.c_str(), text.data(), text.size());
  }
  delete key;
  return ok;
}
