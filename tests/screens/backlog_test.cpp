// The backlog ring: its wrap at 256 entries, voice marks, line counts, bounded copies of long texts and
// choice lists, and when the backlog may open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/records.h"
#include "screens/backlog.h"

namespace {

struct Backlog : ::testing::Test {
  void SetUp() override {
    BacklogClear();
    memset(&MessageState, 0, sizeof MessageState);
    memset(&ChoiceBlock, 0, sizeof ChoiceBlock);
  }
  void TearDown() override { SetUp(); }
  static void Message(const std::string& text, const char* name = nullptr) {
    memset(MessageState.text, 0, sizeof MessageState.text);
    snprintf(MessageState.text, sizeof MessageState.text, "%s", text.c_str());
    memset(MessageState.colourBytes, 7, sizeof MessageState.colourBytes);
    MessageState.nameShown = name != nullptr;
    if (name) snprintf(MessageState.name, sizeof MessageState.name, "%s", name);
  }
  static const BacklogEntry& Newest() { return BacklogRing.entries[BacklogNewestIndex()]; }
};

TEST_F(Backlog, TheRingWrapsAfter256AndKeepsItsIndicesInRange) {
  for (int i = 0; i < 256; i++) {
    char text[8];  // not "m" + std::to_string(i): GCC 12 at -O3 warns of an overlapping copy there
    snprintf(text, sizeof text, "m%d", i);
    Message(text);
    BacklogRecordMessage(0);
  }
  EXPECT_EQ(BacklogEntryCount(), 256u);
  EXPECT_EQ(BacklogRing.next, 0u);
  EXPECT_EQ(BacklogNewestIndex(), 255u);
  EXPECT_EQ(BacklogOldestIndex(), 0u);
  Message("m256");  // the 257th overwrites entry 0
  BacklogRecordMessage(0);
  EXPECT_EQ(BacklogEntryCount(), 256u);
  EXPECT_EQ(BacklogRing.next, 1u);
  EXPECT_STREQ(BacklogRing.entries[0].text, "m256");
  EXPECT_STREQ(BacklogRing.entries[1].text, "m1");
  EXPECT_EQ(BacklogOldestIndex(), 1u);
  // A ring whose count exceeds next (as after a load) names its oldest entry inside the table.
  BacklogRing.next = 3, BacklogRing.count = 10;
  EXPECT_EQ(BacklogOldestIndex(), 249u);
  BacklogRing.next = 0, BacklogRing.count = 0;
  EXPECT_EQ(BacklogOldestIndex(), 0u);
  EXPECT_EQ(BacklogNewestIndex(), 255u);
  BacklogClear();
  EXPECT_EQ(BacklogEntryCount(), 0u);
  EXPECT_EQ(BacklogNewestVoice(), nullptr);
}

TEST_F(Backlog, VoiceMarksGoWithTheNextMessageOnly) {
  BacklogMarkVoice("v001");
  Message("voiced", "Alder");
  BacklogRecordMessage(1);
  EXPECT_EQ(Newest().hasVoice, 1u);
  EXPECT_STREQ(Newest().voice, "v001.ogg");
  EXPECT_EQ(Newest().hasName, 1u);
  EXPECT_STREQ(Newest().name, "Alder");
  ASSERT_NE(BacklogNewestVoice(), nullptr);
  EXPECT_STREQ(BacklogNewestVoice(), "v001.ogg");
  // A mark left by a voice that another instruction followed is cleared by the message.
  BacklogMarkVoice("v002.ogg");
  Message("plain");
  BacklogRecordMessage(0);
  EXPECT_EQ(Newest().hasVoice, 0u);
  EXPECT_EQ(Newest().voice[0], 0);
  EXPECT_EQ(BacklogNewestVoice(), nullptr);
  // A name that does not fit 12 bytes leaves no voice (it could never be played back).
  BacklogMarkVoice("abcdefghi");  // "abcdefghi.ogg" is 13 bytes
  Message("long voice");
  BacklogRecordMessage(1);
  EXPECT_EQ(Newest().hasVoice, 0u);
  BacklogMarkVoice("abcdefgh");  // 12 bytes fit
  Message("fits");
  BacklogRecordMessage(1);
  EXPECT_STREQ(BacklogNewestVoice(), "abcdefgh.ogg");
  // A choice list after a voice keeps none, and the newest entry then has no voice to replay.
  BacklogMarkVoice("v003");
  ChoiceBlock.count = 2;
  strcpy(ChoiceBlock.options[0].text, "yes");
  strcpy(ChoiceBlock.options[1].text, "no");
  AddBacklogEntry(kBacklogChoice, 1);
  EXPECT_EQ(Newest().isChoice, 1u);
  EXPECT_EQ(Newest().hasVoice, 0u);
  EXPECT_EQ(Newest().chosenIndex, 1u);
  EXPECT_EQ(Newest().choiceCount, 2u);
  EXPECT_EQ(Newest().lineCount, 2u);
  EXPECT_STREQ(Newest().text, "yes");
  EXPECT_STREQ(Newest().text + kBacklogOptionPitch, "no");
  EXPECT_EQ(BacklogNewestVoice(), nullptr);
  // A loaded entry whose voice field lacks its terminator is not replayed.
  BacklogRing.entries[BacklogNewestIndex()].isChoice = 0;
  BacklogRing.entries[BacklogNewestIndex()].hasVoice = 1;
  memset(BacklogRing.entries[BacklogNewestIndex()].voice, 'x', kBacklogVoiceField);
  EXPECT_EQ(BacklogNewestVoice(), nullptr);
}

TEST_F(Backlog, LineCounts) {
  const std::string a43(43, 'a'), a44(44, 'a'), a45(45, 'a');
  const struct {
    std::string text;
    uint32_t lines;
  } cases[] = {
      {"", 0},
      {"abc", 1},
      {a44, 1},
      {a45, 2},
      {a44 + a44, 2},
      {a44 + a44 + "b", 3},
      {"abc\\ndef", 2},
      {"abc\\n", 1},
      {a44 + "\\nabc", 2},
      {a43 + "\x82\xa0" + "b", 2},   // the 44th byte is a lead byte: the line breaks after 43
      {a43 + "b\x82\xa0", 2},
      {"\x95\x5cn", 1},                // 0x5C as a trail byte followed by 'n' is no break
      {"\\n\\n", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(CountMessageLines(c.text.c_str()), c.lines) << c.text;
}

TEST_F(Backlog, LongTextsAreCutToTheirFieldsOnCharacterBoundaries) {
  Message(std::string(600, 'x'), std::string(100, 'n').c_str());
  BacklogRecordMessage(0);
  const BacklogEntry& e = Newest();
  EXPECT_EQ(strnlen(e.text, sizeof e.text), (size_t)kBacklogTextField - 1);
  EXPECT_EQ(strnlen(e.name, sizeof e.name), (size_t)kBacklogNameField - 1);
  EXPECT_EQ(e.colourBytes[kBacklogColourField - 1], 7);
  EXPECT_EQ(e.lineCount, 5u);  // 188 bytes at 44 a line
  // A double-byte character across the text field's end is left out whole.
  Message(std::string(187, 'y') + "\x82\xa0");
  BacklogRecordMessage(0);
  EXPECT_EQ(strlen(Newest().text), 187u);
  // Four options of 100 bytes: 46 bytes each at 47 k, each terminated.
  ChoiceBlock.count = 9;  // a loaded block's count is kept to 4
  for (int k = 0; k < 4; k++) memset(ChoiceBlock.options[k].text, 'a' + k, 100);
  AddBacklogEntry(kBacklogChoice, 7);
  const BacklogEntry& c = Newest();
  EXPECT_EQ(c.choiceCount, 4u);
  EXPECT_EQ(c.chosenIndex, 0u);
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(strlen(c.text + kBacklogOptionPitch * k), 46u) << k;
    EXPECT_EQ(c.text[kBacklogOptionPitch * k], 'a' + k);
  }
  // The appended text goes to the newest message, not to a choice list.
  Message("start");
  BacklogRecordMessage(0);
  Message("start and more\\nline");
  BacklogAppendMessage();
  EXPECT_STREQ(Newest().text, "start and more\\nline");
  EXPECT_EQ(Newest().lineCount, 2u);
}

TEST_F(Backlog, OpensWithTwoEntriesOrOneWhileChoicesAreUp) {
  EXPECT_EQ(OpenBacklogIfAny(), 0);
  Message("one");
  BacklogRecordMessage(0);
  EXPECT_EQ(OpenBacklogIfAny(), 0);
  ChoiceBlock.active = 1;
  EXPECT_EQ(OpenBacklogIfAny(), 1);
  ChoiceBlock.active = 0;
  BacklogRecordMessage(0);
  EXPECT_EQ(OpenBacklogIfAny(), 1);
  BacklogRing.screenOpen = 1;
  EXPECT_EQ(OpenBacklogIfAny(), 0);
}

}  // namespace
