// Malformed scripts are refused as a missing file is (box text 15 naming the script, close request, result 0)
// and nothing is read outside the script: the buffer is exactly the file's size, so the sanitizer build
// catches any read past it.
#include "script/opcodes.h"
#include "tests/script/fixture.h"

using MalformedScriptTest = ScriptFolder;

namespace {
// Narrows each int to a byte so raw instruction bytes can be written as a list of ints.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back((uint8_t)b);
  return v;
}
// Appends b to a copy of a.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
}  // namespace

// LoadScript accepts every case, including the empty file. Each fault must surface only when the
// script runs: result 0 within 50 frames, a box naming START.scr, a close request, variable 1
// untouched, and still 0 on a later run. The instruction limit ends any case that loops instead of
// failing.
TEST_F(MalformedScriptTest, RefusedTable) {
  // One character over the 12-character name field used by JUMP and the choice scenario names.
  std::string longName(13, 'n');
  std::string longText(1024, 't');
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
  } cases[] = {
      {"empty script", {}},
      {"no END", Assemble("NOP\nVAR 1, 2, 0, 1")},
      {"runs off the end after an IF", Assemble("IF 1 == 1, x\nx:")},
      {"GOTO to the end", Bytes({0x06, 5, 0, 0, 0})},
      {"GOTO past the end", Assemble("GOTO 1000\nEND")},
      {"GOTO negative", Assemble("GOTO -1\nEND")},
      {"IF skip past the end", Assemble("IF 1 == 1, 100\nEND")},
      {"IF skip before the start", Assemble("IF 1 == 1, -12\nEND")},
      {"truncated IF", Bytes({0x01, 0x13, 1, 0, 2})},
      {"truncated VAR", Bytes({0x03, 1, 1, 0})},
      {"truncated GOTO", Bytes({0x06, 0, 0})},
      {"pad missing at the end", Bytes({0x05})},
      {"JUMP name without NUL", Bytes({0x07, 'a', 'b'})},
      {"MSG text without NUL", Bytes({0x41, 1, 0, 0, 'h', 'i'})},
      {"JUMP name of 13 characters", Concat(Concat(Bytes({0x07}), std::vector<uint8_t>(longName.begin(), longName.end())), Bytes({0, 0xff}))},
      {"MSG text of 1024 bytes", Concat(Concat(Bytes({0x41, 1, 0, 0}), std::vector<uint8_t>(longText.begin(), longText.end())), Bytes({0, 0xff}))},
      {"SE name of 16 bytes", Assemble("SE_PLAY 0, 0, 0, \"abcdefghijklmnop\"\nEND")},
      {"voice name of 13 bytes", Assemble("VOICE_PLAY 0, 0, 0, \"abcdefghijklm\"\nEND")},
      {"message id 4096", Assemble("MSG 4096, 0, \"x\"\nEND")},
      {"message id -1", Assemble("MSG -1, 0, \"x\"\nEND")},
      {"named message id 65535", Assemble("MSG_NAMED 65535, 0, 0, \"n\", \"x\"\nEND")},
      {"append id 4096", Assemble("APPEND 4096, \"x\"\nEND")},
      {"choice id 4096", Assemble("CHOICE 4096 \"a\" goto 0\nEND")},
      {"choice count 0", Bytes({0x02, 0, 0, 0xff})},
      {"choice count 5", Bytes({0x02, 5, 0, 1, 0, 'a', 0, 6, 0, 0, 0, 0, 0, 0xff})},
      {"choice count -1", Bytes({0x02, 0xff, 0, 0xff})},
      {"choice action 4", Bytes({0x02, 1, 0, 1, 0, 'a', 0, 4, 0xff})},
      {"choice action 0", Bytes({0x02, 1, 0, 1, 0, 'a', 0, 0, 0xff})},
      {"choice jump outside", Assemble("CHOICE 1 \"a\" goto 99\nEND")},
      {"choice scenario name of 13", Assemble("CHOICE 1 \"a\" load \"abcdefghijklm\"\nEND")},
      {"truncated choice option", Bytes({0x02, 2, 0, 1, 0, 'a', 0, 6, 0, 0, 0, 0, 0, 2, 0})},
      {"variable index 3000 in TIMER_TEST", Assemble("TIMER_TEST 3000\nEND")},
      // Operands that no record can hold (a save of them would be refused).
      {"weather parameter 2", Assemble("WEATHER 1, 2\nEND")},
      {"weather parameter -1", Assemble("WEATHER 0, -1\nEND")},
      {"choice setting variable 3000", Assemble("CHOICE 1 \"a\" var 1, 3000, 0, 5\nEND")},
      {"choice drawing variable -1", Assemble("CHOICE 1 \"a\" goto 0 | 2 \"b\" var 6, -1, 0, 5\nEND")},
      {"choice copying variable 3000", Assemble("CHOICE 1 \"a\" var 4, 0, 0, 3000\nEND")},
  };
  for (const Case& c : cases) {
    ResetScriptState();
    SetScriptInstructionLimit(10000);
    WriteLooseCode("START.scr", c.code);
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1) << c.what;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunFrames(50), 0) << c.what;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[START.scr]"), std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(CloseMessagePending(), 1) << c.what;
    EXPECT_EQ(ScriptVariables[1], 0) << c.what;
    EXPECT_EQ(RunScript(0, 0), 0) << c.what << ": stays halted";
  }
}

// Builds one complete instruction per table opcode from fixed operand fillers, then writes each
// prefix from 1 byte up to one byte short of the whole instruction. Every prefix must be refused
// on the first run with a close request. The complete instruction itself is never written here.
TEST_F(MalformedScriptTest, EveryOpcodeCutShortAtEveryLengthIsRefused) {
  int count = 0;
  const ScriptOpcodeInfo* table = ScriptOpcodeTable(&count);
  for (int i = 0; i < count; i++) {
    const ScriptOpcodeInfo& info = table[i];
    std::vector<uint8_t> whole{info.code};
    for (const ScriptOperandSpec& op : info.operands) {
      switch (op.type) {
        case OPERAND_NONE: break;
        case OPERAND_U16: case OPERAND_I16: case OPERAND_VAR: case OPERAND_READ_ID: whole.insert(whole.end(), {1, 0}); break;
        case OPERAND_I32: case OPERAND_TARGET: case OPERAND_SKIP: whole.insert(whole.end(), {0, 0, 0, 0}); break;
        case OPERAND_STRING: whole.insert(whole.end(), {'a', 0}); break;
        case OPERAND_CHOICES: whole.insert(whole.end(), {1, 0, 1, 0, 'x', 0, 7, 'y', 0}); break;
        default: whole.push_back(1); break;
      }
    }
    for (size_t cut = 1; cut < whole.size(); cut++) {
      ResetScriptState();
      std::vector<uint8_t> code(whole.begin(), whole.begin() + cut);
      WriteLooseCode("START.scr", code);
      ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
      testing::internal::CaptureStderr();
      EXPECT_EQ(RunScript(0, 0), 0) << info.name << " cut to " << cut;
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(CloseMessagePending(), 1) << info.name << " cut to " << cut;
    }
  }
}

// Each instruction is decoded from zero operands with 16 spare zero bytes behind it. Each empty
// string then ends at its NUL inside the buffer, and the decoded length must equal the format's
// size rather than the buffer's.
TEST(ScriptDecode, InstructionSizesMatchTheFormat) {
  // Size of each instruction with empty strings (a string counts its NUL only), from the format's table.
  struct Size {
    uint8_t code;
    uint32_t size;
  } sizes[] = {
      {0x01, 11}, {0x03, 8},  {0x04, 1},  {0x05, 2},  {0x06, 5},  {0x07, 2},  {0x08, 3},  {0x09, 2},  {0x0a, 1},
      {0x0b, 3},  {0x0c, 4},  {0x21, 5},  {0x22, 5},  {0x23, 7},  {0x24, 2},  {0x25, 5},  {0x26, 3},  {0x41, 5},
      {0x42, 7},  {0x43, 8},  {0x44, 5},  {0x45, 5},  {0x46, 11}, {0x47, 3},  {0x48, 12}, {0x49, 4},  {0x4a, 5},
      {0x4b, 11}, {0x4c, 2},  {0x4d, 6},  {0x4e, 4},  {0x4f, 5},  {0x50, 2},  {0x51, 6},  {0x52, 3},  {0x53, 7},
      {0x54, 2},  {0x55, 2},  {0x56, 2},  {0x57, 10}, {0x58, 9},  {0x59, 2},  {0x60, 2},  {0x61, 3},  {0x62, 2},
      {0x63, 4},  {0x64, 5},  {0x65, 6},  {0x66, 9},  {0x67, 2},  {0x68, 8},  {0x69, 3},  {0x70, 2},  {0x71, 2},
      {0x72, 2},  {0x73, 11}, {0x74, 3},  {0x75, 10}, {0x76, 10}, {0x77, 10}, {0x78, 9},  {0x79, 2},  {0x81, 3},
      {0x82, 2},  {0x83, 2},  {0x84, 2},  {0x85, 3},  {0x86, 3},  {0x87, 4},  {0x88, 3},  {0x89, 2},  {0x8a, 3},
      {0x8b, 2},  {0x8c, 4},  {0x8d, 2},  {0x8e, 2},  {0xb1, 6},  {0xb2, 4},  {0xb3, 3},  {0xb4, 13}, {0xb5, 3},
      {0xb6, 4},  {0xe0, 2},  {0xe1, 2},  {0xe2, 2},  {0xe3, 2},  {0xe4, 3},  {0xe5, 2},  {0xff, 1},
  };
  int count = 0;
  ScriptOpcodeTable(&count);
  // The table has one opcode more than this list: CHOICE, whose length depends on its options.
  EXPECT_EQ(count, (int)(sizeof sizes / sizeof sizes[0]) + 1) << "every opcode of the format, CHOICE aside";
  for (const Size& s : sizes) {
    const ScriptOpcodeInfo* info = FindScriptOpcode(s.code);
    ASSERT_NE(info, nullptr) << (int)s.code;
    // Build the instruction with zero operands and empty strings, then decode it.
    std::vector<uint8_t> code(s.size + 16, 0);
    code[0] = s.code;
    // 0x01 alone is given a non-zero second byte, 3; every other opcode decodes from zeros.
    if (s.code == 0x01) code[1] = 3;
    ScriptInstruction ins;
    const char* why = nullptr;
    ASSERT_EQ(DecodeScriptInstruction(code.data(), (uint32_t)code.size(), 0, &ins, &why), 1) << info->name << ": " << why;
    EXPECT_EQ(ins.length, s.size) << info->name;
  }
  // 0x00 and 0x80 are not in the table, matching their handling as undefined opcodes in the
  // interpreter tests.
  EXPECT_EQ(FindScriptOpcode(0x00), nullptr);
  EXPECT_EQ(FindScriptOpcode(0x80), nullptr);
}
