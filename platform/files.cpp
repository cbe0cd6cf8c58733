#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp932.h"

int PlatformIsPlainName(const char* name) {
  if (!name || !name[0]) return 0;
  // Walked by whole characters: a 0x5C after a lead byte is half of a character, not a separator. A lead
  // byte without a trail byte after it (a '/', a NUL) makes no character, and the name is refused.
  for (const char* p = name; *p; p += Cp932CharLength(p)) {
    if (*p == '/' || *p == '\\') return 0;
    if (Cp932IsLeadByte((unsigned char)p[0]) && !Cp932IsTrailByte((unsigned char)p[1])) return 0;
  }
  if (strstr(name, "..")) return 0;
  if (strcmp(name, ".") == 0) return 0;
  return 1;
}

// The name as the file system holds it: code page 932 text in UTF-8; an ASCII name stays as it is.
static std::string SystemName(const char* name) {
  for (const char* p = name; *p; p++)
    if ((unsigned char)*p >= 0x80) return Cp932ToUtf8(name);
  return name;
}

std::string PlatformJoinPath(const char* folder, const char* name) {
  std::string path = folder ? folder : "";
  if (!path.empty() && path.back() != '/') path += '/';
  path += name ? name : "";
  return path;
}

// Finds the entry `name` (as the file system holds it) in `folder`, exactly or else ignoring ASCII case.
static int FindEntry(const char* folder, const char* name, std::string* outPath) {
  std::string exact = PlatformJoinPath(folder, name);
  struct stat st;
  if (stat(exact.c_str(), &st) == 0) {
    if (outPath) *outPath = exact;
    return 1;
  }
  DIR* dir = opendir(folder && folder[0] ? folder : ".");
  if (!dir) return 0;
  int found = 0;
  while (struct dirent* e = readdir(dir)) {
    if (strcasecmp(e->d_name, name) == 0) {
      if (outPath) *outPath = PlatformJoinPath(folder, e->d_name);
      found = 1;
      break;
    }
  }
  closedir(dir);
  return found;
}

int PlatformFindFile(const char* folder, const char* name, std::string* outPath) {
  if (!PlatformIsPlainName(name)) return 0;
  // A folder copied without converting its names keeps the code page's bytes: they are tried second.
  std::string system = SystemName(name);
  return FindEntry(folder, system.c_str(), outPath) || (system != name && FindEntry(folder, name, outPath));
}

int PlatformFindFileBelow(const char* folder, const char* name, std::string* outPath) {
  if (!name || !name[0]) return 0;
  if (isalpha((unsigned char)name[0]) && name[1] == ':') return 0;  // a drive: an absolute name
  std::string here = folder ? folder : "", part;
  for (const char* p = name;; p += Cp932CharLength(p)) {
    if (*p && *p != '/' && *p != '\\') {
      part.append(p, Cp932CharLength(p));
      continue;
    }
    // A part ends: a folder on the way, or the file at the end. An empty part (a leading, doubled or
    // trailing separator) is refused with the rest.
    std::string found;
    if (!PlatformFindFile(here.c_str(), part.c_str(), &found)) return 0;
    if (!*p) {
      if (outPath) *outPath = found;
      return 1;
    }
    struct stat st;
    if (stat(found.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    here = found;
    part.clear();
  }
}

FILE* PlatformOpenFile(const char* folder, const char* name, const char* mode) {
  if (!PlatformIsPlainName(name)) return nullptr;
  std::string path;
  if (!PlatformFindFile(folder, name, &path)) {
    if (mode[0] == 'r') return nullptr;
    path = PlatformJoinPath(folder, SystemName(name).c_str());
  }
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
  return fopen(path.c_str(), mode);
}

int64_t PlatformFileSize(FILE* f) {
  struct stat st;
  if (!f || fstat(fileno(f), &st) != 0) return -1;
  return (int64_t)st.st_size;
}

int PlatformMakeDir(const char* path) {
  if (mkdir(path, 0755) == 0) return 1;
  struct stat st;
  return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int PlatformWriteFileAtomic(const char* folder, const char* name, const void* data, size_t size) {
  if (!PlatformIsPlainName(name)) return 0;
  std::string path;
  if (!PlatformFindFile(folder, name, &path)) path = PlatformJoinPath(folder, SystemName(name).c_str());
  std::string tmp = path + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  const char* p = (const char*)data;
  size_t left = size;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      unlink(tmp.c_str());
      return 0;
    }
    p += n;
    left -= (size_t)n;
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
    unlink(tmp.c_str());
    return 0;
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return 0;
  }
  // The file is written: what follows only makes the rename survive a power loss (until the folder is synced
  // one may bring back the old file), and its failure is told on standard error, not as a failed write.
  const char* where = folder && folder[0] ? folder : ".";
  int dir = open(where, O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0)
    fprintf(stderr, "%s written, but its folder %s could not be synced: %s\n", path.c_str(), where, strerror(errno));
  if (dir >= 0) close(dir);
  return 1;
}
