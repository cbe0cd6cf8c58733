// Code page 932 (Shift-JIS) text: the engine's text is bytes of this code page throughout; a lead byte and
// the byte after it form one character, which is never split.
#pragma once
#include <cstddef>
#include <string>

// 1 for a lead byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
int Cp932IsLeadByte(unsigned char b);

// 1 for a byte that can follow a lead byte (0x40-0x7E, 0x80-0xFC).
int Cp932IsTrailByte(unsigned char b);

// Bytes in the character at `p`: 2 for a lead byte followed by a non-NUL byte, 1 otherwise, 0 at the end.
size_t Cp932CharLength(const char* p);

// Copies `src` into `dst` of `dstSize` bytes (dstSize >= 1), terminated, cut on a character boundary.
// Returns the bytes copied, terminator excluded.
size_t Cp932CopyBounded(char* dst, size_t dstSize, const char* src);

// Converts to UTF-8 (invalid sequences become '?'), for text that leaves the engine.
std::string Cp932ToUtf8(const char* text);

// Converts UTF-8 to code page 932; returns 0 when some character has no code page 932 form.
int Utf8ToCp932(const char* text, std::string* out);
