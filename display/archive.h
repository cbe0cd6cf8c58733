// Archives (.arc): flat stores of named entries grouped by extension, each group with a name table sorted
// so that one entry is found by a binary search. Archives are only read.
//
// Layout (little-endian): i32 group count; group headers of 12 bytes (ext[4] NUL-terminated, i32 entry count,
// u32 table offset); per group, name records of 17 bytes (name[9] NUL-terminated, u32 size, u32 offset),
// sorted by ArchiveCompareNames of "name.ext".
#pragma once
#include <cstdint>
#include <cstdio>

// An open entry as a sound channel keeps it: the archive's stream positioned at the entry's first byte and
// the entry's size; size 0 and a null stream when the entry was not found. The holder closes the stream.
struct ArchiveEntry {
  uint32_t size;
  FILE* stream;
};

// Compares a wanted name with a record's full name: ASCII letters folded to upper case, bytes compared as
// signed values, the end of the wanted name counting as 0; a record that ends first is the smaller.
// Returns <0, 0 or >0 as the wanted name is smaller, equal or greater.
int ArchiveCompareNames(const char* wanted, const char* record);

// Opens `entryName` (base, dot, extension) inside `archiveName` in InstallDir (useInstallDir non-zero) or
// InstallSrc. On success returns the archive stream at the entry's first byte and stores its size; the
// caller reads at most that many bytes and closes the stream. On failure returns null, leaves `size`
// alone and keeps no stream open.
FILE* OpenArchiveEntry(int useInstallDir, const char* entryName, const char* archiveName, uint32_t* size);

// As OpenArchiveEntry with the folder given; fills `entry` (size 0 and null stream on any failure).
ArchiveEntry* OpenStreamArchiveEntry(ArchiveEntry* entry, const char* entryName, const char* archiveName,
                                     const char* folder);

// Closes the entry's stream when open and nulls it; the size stays.
void CloseStreamArchiveEntry(ArchiveEntry* entry);

// The folder for picture-like data (pictures, masks, animations, stencils, click maps, effect animations):
// InstallDir when InstallType is non-zero, else InstallSrc. Expressed as OpenArchiveEntry's flag.
int PictureArchiveUsesInstallDir();
