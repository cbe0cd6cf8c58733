// Writing .arc archives (tools and test fixtures only; the engine never writes archives).
#pragma once
#include <string>
#include <vector>

struct ArcInputFile {
  std::string name;  // entry name: base (1..8 bytes), dot, extension (0..3 bytes); or a base without a dot
  std::vector<unsigned char> data;
};

// Builds the archive bytes: groups in order of first appearance, each group's records sorted by
// ArchiveCompareNames. Returns 0 with `error` set for a name that does not fit or a duplicate.
int BuildArchive(const std::vector<ArcInputFile>& files, std::vector<unsigned char>* out, std::string* error);

// BuildArchive, then writes the bytes to `path`.
int WriteArchiveFile(const char* path, const std::vector<ArcInputFile>& files, std::string* error);

// Reads a whole file; 0 when it cannot be read.
int ReadWholeFile(const char* path, std::vector<unsigned char>* out);
