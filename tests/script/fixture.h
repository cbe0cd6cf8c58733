// A game folder for script tests: the process works in a temporary folder that is also InstallDir, with
// every script record cleared. Scripts are written from their text form with the project's assembler.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/closerequest.h"
#include "app/settings.h"
#include "platform/clock.h"
#include "script/interpreter.h"
#include "script/records.h"
#include "script/script.h"
#include "script/variables.h"
#include "stage/stage.h"
#include "tests/testutil.h"
#include "tools/lib/arcwrite.h"
#include "tools/lib/scrasm.h"

inline std::vector<uint8_t> Assemble(const std::string& source) {
  std::vector<uint8_t> code;
  std::string error;
  EXPECT_TRUE(AssembleScript(source, &code, &error)) << error << "\n" << source;
  return code;
}

inline std::vector<uint8_t> Stored(std::vector<uint8_t> code) {
  EncodeScriptBytes(code.data(), (uint32_t)code.size());
  return code;
}

struct ScriptFolder : ::testing::Test {
  TempDir dir;
  std::string oldCwd;

  void SetUp() override {
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    oldCwd = buf;
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    memset(&Settings, 0, sizeof Settings);
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
    ResetScriptState();
  }
  void TearDown() override {
    ResetScriptState();
    PlatformSetTimeSource(nullptr, nullptr);
    EXPECT_EQ(chdir(oldCwd.c_str()), 0);
  }
  static void ResetScriptState() {
    ReleaseScript();
    ClearScriptState();
    ResetStage();  // a transition or scroll left running would hold the next script
    SetScriptInstructionLimit(0);
    TakeCloseMessage();
  }

  // A loose script file NAME.scr in the current folder, from plain byte-code.
  void WriteLooseCode(const std::string& fileName, const std::vector<uint8_t>& code) {
    WriteBytes(dir / fileName, Stored(code));
  }
  void WriteLoose(const std::string& name, const std::string& source) {
    WriteLooseCode(name + ".scr", Assemble(source));
  }
  // "RIO.ARC" in InstallDir holding NAME.scr for each name.
  void WriteArchive(const std::map<std::string, std::string>& scripts) {
    std::vector<ArcInputFile> files;
    for (const auto& [name, source] : scripts) {
      std::vector<uint8_t> s = Stored(Assemble(source));
      files.push_back({name + ".scr", std::vector<unsigned char>(s.begin(), s.end())});
    }
    std::string error;
    ASSERT_TRUE(WriteArchiveFile((dir / "RIO.ARC").c_str(), files, &error)) << error;
  }

  // Runs frames until the script stops yielding progress: at most `frames` calls; returns the last result.
  int RunFrames(int frames, uint32_t now = 0) {
    int r = 1;
    for (int i = 0; i < frames && r == 1; i++) r = RunScript(0, now);
    return r;
  }
};
