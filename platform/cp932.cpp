/*
 * Classifies code page 932 bytes, copies text without splitting a double-byte character, and
 * converts between code page 932 and UTF-8 with iconv. Both conversions go through Convert, which
 * drains iconv in 256-byte output chunks and, on a bad sequence, either emits '?' and skips one
 * character or fails.
 */
#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

int Cp932IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

int Cp932IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

size_t Cp932CharLength(const char* p) {
  if (!p || !p[0]) return 0;
  if (Cp932IsLeadByte((unsigned char)p[0]) && p[1] != '\0') return 2;
  return 1;
}

size_t Cp932CopyBounded(char* dst, size_t dstSize, const char* src) {
  size_t n = 0;
  if (dstSize == 0) return 0;
  while (src && src[n]) {
    size_t len = Cp932CharLength(src + n);
    // The - 1 keeps room for the terminator: with dstSize 4 and "a", a double-byte character, then
    // "b", the counts run 1, then 3, then 4 > 3 stops, so 3 bytes are copied.
    if (n + len > dstSize - 1) break;
    n += len;
  }
  if (n) memcpy(dst, src, n);
  dst[n] = '\0';
  return n;
}

// Runs iconv over the whole input; an unconvertible byte is replaced (when `replace`) or fails the call.
static int Convert(const char* to, const char* from, const char* text, std::string* out, int replace) {
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return 0;
  out->clear();
  char* in = const_cast<char*>(text);
  size_t inLeft = strlen(text);
  int ok = 1;
  while (inLeft > 0) {
    char buf[256];
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out->append(buf, (size_t)(o - buf));
    // E2BIG only means buf filled up, so the loop goes on with the input left.
    if (r == (size_t)-1 && errno != E2BIG) {
      if (!replace) {
        ok = 0;
        break;
      }
      out->push_back('?');
      size_t skip = Cp932CharLength(in);
      if (skip == 0 || skip > inLeft) skip = 1;
      in += skip;
      inLeft -= skip;
    }
  }
  iconv_close(cd);
  return ok;
}

std::string Cp932ToUtf8(const char* text) {
  std::string out;
  if (text) Convert("UTF-8", "CP932", text, &out, 1);
  return out;
}

int Utf8ToCp932(const char* text, std::string* out) { return Convert("CP932", "UTF-8", text ? text : "", out, 0); }
