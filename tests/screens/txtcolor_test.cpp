// The text colour list: the parse of "txtcolor.def" with its malformed forms, where the file is found, and
// the colours it gives a message's bytes.
#include <gtest/gtest.h>

#include <string>

#include "script/records.h"
#include "screens/txtcolor.h"
#include "tests/script/fixture.h"

namespace {

// Builds n "index word" lines whose index cycles through 0 to 15 and whose word is w plus the line
// number, so Pairs(3) gives "0 w0\n1 w1\n2 w2\n" and the first entry is always colour 0 with word
// "w0".
std::string Pairs(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += std::to_string(i % 16) + " w" + std::to_string(i) + "\n";
  return s;
}

// Each case parses into the one shared TxtColorTable, replacing what the previous case left there,
// and checks the returned count against the table's count and its first entry.
TEST(TxtColorParse, WellFormedAndMalformedLists) {
  const struct {
    const char* what;
    std::string text;
    uint32_t count;
    int32_t firstColour;
    const char* firstWord;
  } cases[] = {
      {"two pairs", "3 Alder\n5 Briar\n", 2, 3, "Alder"},
      {"no white space at the end", "3 Alder 5 Briar", 2, 3, "Alder"},
      {"empty", "", 0, 0, ""},
      {"only white space", " \n\t ", 0, 0, ""},
      {"a word first", "Alder 3\n5 Briar\n", 0, 0, ""},
      {"a line without a number ends the list", "3 Alder\nx 5 Briar\n", 1, 3, "Alder"},
      {"a number without its word", "3", 0, 0, ""},
      {"a signed index", "-2 a\n+7 b", 2, -2, "a"},
      {"a huge index keeps within 32 bits", "99999999999999 a", 1, 0x7FFFFFFF, "a"},
      {"the word holds digits: parsing goes on behind it", "12 1 7 x", 2, 12, "1"},
      {"code page 932 words (bytes from 0x80)", "4 \x82\xa0\x82\xa2\n", 1, 4, "\x82\xa0\x82\xa2"},
      {"a word of 47 bytes", "1 " + std::string(47, 'w'), 1, 1, nullptr},
      {"a word of 48 bytes ends the list", "1 ok\n2 " + std::string(48, 'w') + "\n3 c", 1, 1, "ok"},
      {"256 pairs fit", Pairs(256), 256, 0, "w0"},
      {"more than 256 pairs: the first 256", Pairs(300), 256, 0, "w0"},
      {"no terminator after the last byte", std::string("6 end"), 1, 6, "end"},
  };
  for (const auto& c : cases) {
    // The text is handed over without a terminator: nothing past `size` is read.
    std::vector<char> bytes(c.text.begin(), c.text.end());
    EXPECT_EQ(ParseTxtColorDef(bytes.data(), bytes.size()), c.count) << c.what;
    EXPECT_EQ(TxtColorTable.count, c.count) << c.what;
    // With no pairs parsed, entries[0] holds nothing this case set, so it is not checked.
    if (c.count == 0) continue;
    EXPECT_EQ(TxtColorTable.entries[0].colour, c.firstColour) << c.what;
    // A null firstWord marks the 47-byte case, whose expected word is built here as 47 'w' bytes.
    EXPECT_STREQ(TxtColorTable.entries[0].word, c.firstWord ? c.firstWord : std::string(47, 'w').c_str()) << c.what;
  }
  // Leaves the table empty so the tests after this one start with no colours.
  ParseTxtColorDef("", 0);
}

// ScriptFolder supplies the folder `dir` that the loose file and the archive are written into.
struct TxtColorFile : ScriptFolder {};

TEST_F(TxtColorFile, LooseFileFirstThenTheArchiveEntry) {
  std::string error;
  std::vector<unsigned char> def = {'2', ' ', 'A', 'r', 'c'};
  ASSERT_TRUE(WriteArchiveFile((dir / "RIO.ARC").c_str(), {{"txtcolor.def", def}}, &error)) << error;
  ASSERT_EQ(LoadTxtColorDef("RIO.ARC"), 1);
  ASSERT_EQ(TxtColorTable.count, 1u);
  EXPECT_STREQ(TxtColorTable.entries[0].word, "Arc");
  WriteBytes(dir / "TXTCOLOR.DEF", {'9', ' ', 'L', 'o', 'o', 's', 'e'});  // found ignoring case
  ASSERT_EQ(LoadTxtColorDef("RIO.ARC"), 1);
  EXPECT_STREQ(TxtColorTable.entries[0].word, "Loose");
  WriteBytes(dir / "TXTCOLOR.DEF", {});
  // The archive still holds "Arc", yet an empty loose file gives 0 and an empty table: once the
  // loose file is found, the archive is not consulted.
  EXPECT_EQ(LoadTxtColorDef("RIO.ARC"), 0);  // empty
  EXPECT_EQ(TxtColorTable.count, 0u);
  unlink((dir / "TXTCOLOR.DEF").c_str());
  EXPECT_EQ(LoadTxtColorDef(""), 0);  // no loose file, no archive
  EXPECT_EQ(LoadTxtColorDef("NONE.ARC"), 0);
  EXPECT_EQ(TxtColorTable.count, 0u);
}

TEST(TxtColorApply, WordsTakeTheirColourAtEveryOccurrenceLaterEntriesWin) {
  const char def[] = "3 Alder\n5 Briar\n7 Al\n";
  ParseTxtColorDef(def, sizeof def - 1);
  memset(&MessageState, 0, sizeof MessageState);
  strcpy(MessageState.text, "Alder met Briar; Alder left.");
  memset(MessageState.colourBytes, 0xEE, sizeof MessageState.colourBytes);
  ApplyTxtColors(1);
  // The text's 28 bytes split as "Alder"(0-4), " met "(5-9), "Briar"(10-14), "; "(15-16),
  // "Alder"(17-21), " left."(22-27); bytes no word covers come out as 1 in this call.
  const char* want = "7733311111555551177333111111";  // "Al" (later) overrides the first two bytes of "Alder"
  for (size_t i = 0; i < strlen(want); i++) EXPECT_EQ(MessageState.colourBytes[i], want[i] - '0') << i;
  size_t length = strlen(MessageState.text);
  EXPECT_EQ(MessageState.colourBytes[length - 1], 1);
  // The 0xEE fill from above shows that only the text's own bytes receive a colour.
  EXPECT_EQ(MessageState.colourBytes[length], 0xEE);  // bytes past the text are not touched
  ParseTxtColorDef("", 0);
}

}  // namespace
