// Files: game data names looked up without regard to case, plain-name checks, paths.
//
// Game data comes from a case-insensitive file system, so a data name is matched against the entries of its
// folder ignoring ASCII case. A name that comes from a script, an archive or a save file must be a plain file
// name; anything else is treated as missing, so nothing reaches outside the game folders.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// 1 when `name` is a plain file name: not empty, no '/', no '\\', not "." or "..", no ".." anywhere. The name
// is read by code page 932 characters: the second byte of a double-byte character may be 0x5C, and a lead byte
// not followed by a trail byte (0x40-0x7E, 0x80-0xFC) makes the name not plain.
int PlatformIsPlainName(const char* name);

// The path of `name` inside `folder`: an empty folder is the current folder and gets no separator.
std::string PlatformJoinPath(const char* folder, const char* name);

// Finds `name` (a plain name, code page 932) in `folder`, exactly or else ignoring ASCII case; the path found
// goes to `outPath`. The name is looked for in UTF-8, as the file system holds it, then as its own bytes.
// Returns 1 when an entry exists, 0 otherwise (including for a name that is not plain).
int PlatformFindFile(const char* folder, const char* name, std::string* outPath);

// Finds `name` below `folder`: parts separated by '/' or '\\', each a plain name found as PlatformFindFile
// finds it, every part but the last a folder. An absolute name (a leading separator or a drive "C:"), an
// empty part, "." or ".." is refused: 0, as for a missing file. 1 and the path found otherwise.
int PlatformFindFileBelow(const char* folder, const char* name, std::string* outPath);

// Opens `name` in `folder` with fopen `mode` after a case-insensitive lookup. For a mode that writes, a missing
// file is created under the name as given. Returns null for a name that is not plain or a failed open.
FILE* PlatformOpenFile(const char* folder, const char* name, const char* mode);

// Size in bytes of an open stream's file (-1 when it cannot be told); the stream position is unchanged.
int64_t PlatformFileSize(FILE* f);

// Creates a folder when it does not exist; 1 when it exists afterwards.
int PlatformMakeDir(const char* path);

// Writes `size` bytes to `folder`/`name` through a temporary file in the same folder ("<name>.tmp") that is
// written whole, synced and renamed over the old file, and then the folder is synced so that the rename
// itself survives a power loss: a crash leaves either the old or the new file whole. 1 once the new file is
// in place, also when the folder cannot be synced after the rename (that is told on standard error); 0 when
// a step before failed (a full disk or a read-only folder keeps the old file and leaves no temporary file).
int PlatformWriteFileAtomic(const char* folder, const char* name, const void* data, size_t size);
