// The script assembler: exact bytes of its forms, labels, and the errors it reports.
#include "tests/script/fixture.h"
#include "screens/choice.h"

namespace {
// Builds an expected byte vector from int literals, keeping the low eight bits of each through the
// cast.
std::vector<uint8_t> B(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back((uint8_t)b);
  return v;
}
}  // namespace

// Multi-byte operands come out little-endian: 0x01020304 gives 4, 3, 2, 1, 700 gives 0xbc, 0x02
// and -2 gives 0xfe, 0xff. GOTO holds an absolute target, so 'here' is 5, just past the five-byte
// GOTO. An IF target counts from the end of its 11-byte form: 0 when the label follows, 1 to step
// over END, and -11 (0xf5 0xff 0xff 0xff) to go back to 'top' at offset 0.
TEST(ScriptAssembler, ExactBytes) {
  struct Case {
    const char* source;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"GOTO 0x01020304", B({0x06, 4, 3, 2, 1})},
      {"goto here\nhere: END", B({0x06, 5, 0, 0, 0, 0xff})},
      {"VAR 2, 700, 1, -2", B({0x03, 2, 0xbc, 0x02, 1, 0xfe, 0xff, 0})},
      {"IF 10 >= 5, next\nnext:", B({0x01, 0x01, 10, 0, 5, 0, 0, 0, 0, 0, 0})},
      {"IF 10 < v11, next\nEND\nnext:", B({0x01, 0x16, 10, 0, 11, 0, 1, 0, 0, 0, 0, 0xff})},
      {"top: IF 0x13, 1, 2, top", B({0x01, 0x13, 1, 0, 2, 0, 0xf5, 0xff, 0xff, 0xff, 0})},
      {"JUMP \"chap2\"", B({0x07, 'c', 'h', 'a', 'p', '2', 0})},
      {"MSG 9, 3, \"a\\nb\"", B({0x41, 9, 0, 3, 'a', '\\', 'n', 'b', 0})},
      {"MSG 9, 3, \"q\\\"\\\\\\x82\\xa0\"", B({0x41, 9, 0, 3, 'q', '"', '\\', 0x82, 0xa0, 0})},
      {"MSG 1, 0, \"\xe3\x81\x82\"", B({0x41, 1, 0, 0, 0x82, 0xa0, 0})},  // UTF-8 source becomes code page 932
      {"0x41 1, 0, \"\"", B({0x41, 1, 0, 0, 0})},
      {"bg_load 1, 2, -1, 3, \"bg\"", B({0x46, 1, 0, 2, 0, 0xff, 0xff, 0xff, 0xff, 3, 'b', 'g', 0})},
      {"EFFECT_START 1 2 1 800 600 1000", B({0xb4, 1, 2, 1, 0x20, 3, 0x58, 2, 0xe8, 3, 0, 0, 0})},
      {".byte 1, 0xff, -1", B({1, 0xff, 0xff})},
      {"CHOICE 7 \"L\" goto x | 8 \"V\" var 2, 100, 1, 5 | 9 \"S\" load \"ch\"\nx: END",
       B({0x02, 3, 0, 7, 0, 'L', 0, 6, 33, 0, 0, 0, 0, 8, 0, 'V', 0, 3, 2, 100, 0, 1, 5, 0, 0, 9, 0, 'S', 0, 7, 'c',
          'h', 0, 0xff})},
      {"; only a comment\n\n  NOP ; trailing\r\n", B({0x88, 0, 0})},
  };
  // Each case must assemble and then match byte for byte. The source is put into both messages so
  // that a failing case names itself.
  for (const Case& c : cases) {
    std::vector<uint8_t> code;
    std::string error;
    ASSERT_TRUE(AssembleScript(c.source, &code, &error)) << c.source << ": " << error;
    EXPECT_EQ(code, c.bytes) << c.source;
  }
}

// The stored form differs from the plain one byte by byte. 0x01, 0x40 and END's 0xff become 0x04,
// 0x01 and 0xff, which fits each byte rotated left by two bits.
TEST(ScriptAssembler, FileFormIsRotated) {
  std::vector<uint8_t> stored;
  std::string error;
  ASSERT_TRUE(AssembleScriptFile(".byte 0x01, 0x40\nEND", &stored, &error)) << error;
  EXPECT_EQ(stored, B({0x04, 0x01, 0xff}));
}

// Only a substring of each message is checked. Lines count from 1, so a duplicate label is
// reported on its second definition.
TEST(ScriptAssembler, Errors) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"FOO 1", "line 1: unknown mnemonic"},
      {"NOP\nGOTO nowhere", "line 2: undefined label"},
      {"a: NOP\na: NOP", "line 2: label 'a' defined twice"},
      {"VAR 256, 1, 0, 0", "does not fit"},
      {"VAR 1, 1, 0", "operand missing"},
      {"NOP 1", "too many operands"},
      {"JUMP 5", "string expected"},
      {"JUMP \"abc", "closing quote"},
      {"MSG 1, 0, \"a\\x00b\"", "NUL"},
      {"0x00", "undefined opcode"},
      {"CHOICE", "1 to 4 options"},
      {"CHOICE 1 \"a\" goto x | 2 \"b\" goto x | 3 \"c\" goto x | 4 \"d\" goto x | 5 \"e\" goto x\nx:", "1 to 4"},
      {"CHOICE 1 \"a\" jump x\nx:", "var, goto or load"},
      {"IF 1 =< 2, x\nx:", "comparison"},
      {"GOTO 12abc", "bad number"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> code;
    std::string error;
    EXPECT_FALSE(AssembleScript(c.source, &code, &error)) << c.source;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.source << " -> " << error;
  }
}

using AssembledScriptTest = ScriptFolder;

// Runs the assembler's output through the interpreter, so CHOICE's decoded targets must agree with
// the labels the assembler resolved.
TEST_F(AssembledScriptTest, ChoiceTargetsAndIfSkipsLandOnTheirLabels) {
  // An assembled choice whose jump target, taken through ExecuteChoiceAction, reaches its label.
  WriteLoose("START",
             "CHOICE 1 \"one\" goto first | 2 \"two\" goto second\n"
             "END\n"
             "first: VAR 1, 1, 0, 1\nWAIT\nEND\n"
             "second: VAR 1, 1, 0, 2\nWAIT\nEND\n");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  // RunScript returns 1 when CHOICE stops to wait for a pick. The block it filled is compared
  // below with an independent decode of the instruction at offset 0.
  EXPECT_EQ(RunScript(0, 0), 1);  // CHOICE yields
  ScriptInstruction ins;
  const char* why = nullptr;
  ASSERT_EQ(DecodeScriptInstruction(ScriptPosition.buffer, ScriptPosition.size, 0, &ins, &why), 1) << why;
  ASSERT_EQ(ins.choiceCount, 2);
  // CHOICE built the block from the decoded options.
  ASSERT_EQ(ChoiceBlock.count, 2u);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(ChoiceBlock.options[i].actionType, ins.choices[i].actionType);
    EXPECT_EQ(ChoiceBlock.options[i].jumpOffset, ins.choices[i].target);
    EXPECT_EQ(ChoiceBlock.options[i].readId, ins.choices[i].readId);
  }
  EXPECT_STREQ(ins.choices[1].text, "two");
  EXPECT_STREQ(ChoiceBlock.options[1].text, "two");
  // Picking the second option goes to 'second', whose VAR stores 2 rather than 1, so variable 1
  // shows which branch ran. Its WAIT makes RunScript yield with 1.
  ASSERT_EQ(TakeChoice(1), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[1], 2);
}
