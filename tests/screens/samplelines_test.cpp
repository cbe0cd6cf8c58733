// The sample game's messages as the window, the full-screen page and the backlog lay them out: no line of
// English is cut inside a word by the line width, and no message runs past the window's last line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script/interpreter.h"
#include "script/opcodes.h"
#include "screens/backlog.h"
#include "screens/msgtext.h"
#include "tools/lib/scrasm.h"

namespace {

namespace fs = std::filesystem;

fs::path SampleFolder() {
  const char* source = getenv("BRC_SOURCE_DIR");
  fs::path root = source && *source ? fs::path(source) : fs::path(__FILE__).parent_path().parent_path().parent_path();
  return root / "sample";
}

// A message as the player meets it: its text with every APPEND that follows it, and the text style it
// shows in.
struct SampleMessage {
  std::string where;  // "FILE.txt, id N"
  std::string text;
  uint32_t style;
};

// Every message of one assembled script, in the order of its byte code.
void CollectMessages(const std::string& file, const std::vector<uint8_t>& code, uint32_t* style,
                     std::vector<SampleMessage>* out) {
  uint32_t pc = 0;
  while (pc < code.size()) {
    ScriptInstruction ins;
    const char* why = "";
    ASSERT_TRUE(DecodeScriptInstruction(code.data(), (uint32_t)code.size(), pc, &ins, &why))
        << file << " at " << pc << ": " << why;
    switch (ins.info->code) {
      case 0x08: *style = (uint32_t)ins.arg[0]; break;  // TEXT_STYLE
      case 0x41:                                         // MSG
        out->push_back({file + ", id " + std::to_string(ins.arg[0]), ins.text[2], *style});
        break;
      case 0x42:  // MSG_NAMED
        out->push_back({file + ", id " + std::to_string(ins.arg[0]), ins.text[4], *style});
        break;
      case 0xb6:  // APPEND: the layout goes on where the message's text ended
        ASSERT_FALSE(out->empty()) << file << ": APPEND without a message";
        out->back().text += ins.text[1];
        break;
    }
    pc += ins.length;
  }
}

// A byte of a word: printable single-byte text other than a space.
int IsWordByte(char c) { return (unsigned char)c < 0x80 && isgraph((unsigned char)c); }

// Where the lines of `text` break by the 44-byte width (the backlog's rule, which the window's normal style
// and the full-screen page share) rather than at a "\n": "...Alde/r..." for each break that splits a word.
std::vector<std::string> CutsInsideWords(const std::string& text) {
  std::vector<std::string> cuts;
  for (size_t p = 0; p < text.size();) {
    uint32_t advance = 0, length = NextMessageLine(text.c_str() + p, &advance);
    size_t cut = p + length;
    if (advance == length && cut < text.size() && cut > 0 && IsWordByte(text[cut - 1]) && IsWordByte(text[cut])) {
      size_t from = cut > 12 ? cut - 12 : 0;
      cuts.push_back(text.substr(from, cut - from) + "/" + text.substr(cut, 12));
    }
    if (advance == 0) break;
    p += advance;
  }
  return cuts;
}

// The pieces of `text` between its "\n" breaks.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  size_t p = 0;
  for (;;) {
    size_t e = p;
    while (e < text.size() && !(text[e] == '\\' && e + 1 < text.size() && text[e + 1] == 'n'))
      e += (size_t)AdvanceChars(text.c_str() + e, 1);
    pieces.push_back(text.substr(p, e - p));
    if (e >= text.size()) return pieces;
    p = e + 2;
  }
}

std::vector<SampleMessage> SampleMessages() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(SampleFolder()))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<SampleMessage> messages;
  uint32_t style = 0;  // the sample sets a style and sets it back within one script
  for (const fs::path& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream source;
    source << in.rdbuf();
    std::vector<uint8_t> code;
    std::string error;
    EXPECT_TRUE(AssembleScript(source.str(), &code, &error)) << path << ": " << error;
    CollectMessages(path.filename().string(), code, &style, &messages);
  }
  return messages;
}

}  // namespace

TEST(SampleLines, NoWordIsCutAndEveryMessageFitsItsWindow) {
  std::vector<SampleMessage> messages = SampleMessages();
  ASSERT_GT(messages.size(), 20u) << "the sample's scripts were not found under " << SampleFolder();
  // The cut is found by the backlog's line rule, which is the window's for the normal style.
  ASSERT_EQ(MessageStyleOf(0).bytesPerLine, (int32_t)kBacklogLineBytes);
  for (const SampleMessage& m : messages) {
    // The backlog always lays the text out 44 bytes a line, whatever style the window showed it in.
    for (const std::string& cut : CutsInsideWords(m.text)) ADD_FAILURE() << m.where << ": a word cut at " << cut;
    const MessageTextStyle& style = MessageStyleOf(m.style);
    if (m.style) {
      // The large style's shorter lines: every piece must fit whole, the text breaks only where it says so.
      for (const std::string& piece : Pieces(m.text))
        EXPECT_LE(piece.size(), (size_t)style.bytesPerLine) << m.where << ": \"" << piece << "\"";
      EXPECT_LE(Pieces(m.text).size(), (size_t)kMessageLines) << m.where << " runs past the window's last line";
    } else {
      EXPECT_LE(CountMessageLines(m.text.c_str()), (uint32_t)kMessageLines)
          << m.where << " runs past the window's last line: " << m.text;
    }
  }
}

// The check itself finds what it is for: a word cut by the width, and no cut where the width falls before or
// on a space, where the text breaks by "\n", or between double-byte characters.
TEST(SampleLines, TheCheckFindsCutWords) {
  std::vector<std::string> cuts = CutsInsideWords("Welcome to the Briar Chorus sample. Each message is typed out.");
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_NE(cuts[0].find("mes/sage"), std::string::npos) << cuts[0];
  EXPECT_EQ(CutsInsideWords(std::string(40, 'a') + " Alder, (Briar)").size(), 1u);
  EXPECT_EQ(CutsInsideWords(std::string(42, 'a') + " \"quoted\" words").size(), 1u);  // punctuation is part of a word
  EXPECT_TRUE(CutsInsideWords("Welcome to the Briar Chorus sample.\\nEach message is typed out.").empty());
  EXPECT_TRUE(CutsInsideWords(std::string(43, 'b') + " cd").empty());  // the cut falls before the space
  EXPECT_TRUE(CutsInsideWords(std::string(44, 'b') + " cd").empty());  // ... or after it
  std::string kana;
  for (int i = 0; i < 30; i++) kana += "\x82\xa0";  // 60 bytes of double-byte characters
  EXPECT_TRUE(CutsInsideWords(kana).empty());
  EXPECT_EQ(Pieces("ab\\ncd\\n").size(), 3u);
}
