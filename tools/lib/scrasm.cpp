/*
 * Assembles script source text into script bytecode in two passes. In the first pass each line is
 * tokenized, and an optional leading label is bound to the current byte offset. The line is then
 * assembled into an Item whose label operands are left as zero placeholders recorded as fixups.
 * The second pass patches every fixup from the label table and concatenates the items. Errors are
 * thrown as Failure from any depth and caught in AssembleScript, which adds the line number.
 * AssembleScriptFile then applies EncodeScriptBytes to the finished bytes in place.
 */
#include "tools/lib/scrasm.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/cp932.h"
#include "script/opcodes.h"
#include "script/script.h"

namespace {

enum TokenKind { TOKEN_WORD, TOKEN_STRING, TOKEN_BAR, TOKEN_COMPARE };

struct Token {
  TokenKind kind;
  std::string text;  // a word or comparison as written; a string's code page 932 bytes
};

struct Fixup {
  // The fixup's offset is measured from the start of its own item; the absolute position is never
  // needed, since the item is patched before it is appended.
  size_t at;          // offset of the i32 inside the instruction's bytes
  std::string label;
  int relative;       // 1: stored relative to the end of the instruction
};

struct Item {
  int line;
  std::vector<uint8_t> bytes;
  std::vector<Fixup> fixups;
};

struct Failure {
  std::string message;
};

// Throwing lets the helpers fail from any depth without returning error codes; only AssembleScript
// catches it.
[[noreturn]] void Fail(const std::string& message) { throw Failure{message}; }

// Converts a string literal's body (escapes applied) from UTF-8 to code page 932; raw \xHH bytes pass as they are.
std::string StringBytes(const std::string& body) {
  std::string out, utf8;
  auto flush = [&]() {
    if (utf8.empty()) return;
    std::string converted;
    if (!Utf8ToCp932(utf8.c_str(), &converted)) Fail("string has a character without a code page 932 form");
    out += converted;
    utf8.clear();
  };
  for (size_t i = 0; i < body.size(); i++) {
    char c = body[i];
    if (c == '\\' && i + 1 < body.size()) {
      char n = body[i + 1];
      if (n == '"' || n == '\\') {
        utf8 += n;
        i++;
        continue;
      }
      if (n == 'x' && i + 3 < body.size() + 0 && isxdigit((unsigned char)body[i + 2]) &&
          isxdigit((unsigned char)body[i + 3])) {
        flush();
        out += (char)strtol(body.substr(i + 2, 2).c_str(), nullptr, 16);
        i += 3;
        continue;
      }
    }
    utf8 += c;
  }
  flush();
  // Strings are stored NUL-terminated by PutString, so an inner zero byte from \x00 would cut them
  // short.
  if (out.find('\0') != std::string::npos) Fail("string holds a NUL byte");
  return out;
}

std::vector<Token> Tokenize(const std::string& line, std::string* label) {
  std::vector<Token> tokens;
  size_t i = 0, n = line.size();
  while (i < n) {
    char c = line[i];
    if (c == ';') break;
    if (isspace((unsigned char)c) || c == ',') {
      i++;
      continue;
    }
    if (c == '"') {
      std::string body;
      i++;
      while (i < n && line[i] != '"') {
        // The backslash and the character after it are both kept, so an escaped quote does not end
        // the string; StringBytes handles the escape later.
        if (line[i] == '\\' && i + 1 < n) body += line[i++];
        body += line[i++];
      }
      if (i >= n) Fail("string without its closing quote");
      i++;
      tokens.push_back({TOKEN_STRING, StringBytes(body)});
      continue;
    }
    if (c == '|') {
      tokens.push_back({TOKEN_BAR, "|"});
      i++;
      continue;
    }
    // A whole run of comparison characters becomes one token, so ">=" stays together and "=<" is
    // refused later by AssembleIf.
    if (strchr("<>=!", c)) {
      size_t start = i;
      while (i < n && strchr("<>=!", line[i])) i++;
      tokens.push_back({TOKEN_COMPARE, line.substr(start, i - start)});
      continue;
    }
    size_t start = i;
    while (i < n && !isspace((unsigned char)line[i]) && !strchr(",;\"|<>=!:", line[i])) i++;
    if (i == start) Fail(std::string("unexpected character '") + c + "'");
    std::string word = line.substr(start, i - start);
    if (i < n && line[i] == ':') {
      // Only one label per line, and only before any token: "a: b: NOP" fails.
      if (!tokens.empty() || !label->empty()) Fail("a label must start its line");
      *label = word;
      i++;
      continue;
    }
    tokens.push_back({TOKEN_WORD, word});
  }
  return tokens;
}

int64_t ParseNumber(const Token& t) {
  if (t.kind != TOKEN_WORD) Fail("number expected");
  const char* s = t.text.c_str();
  const char* digits = s[0] == '-' ? s + 1 : s;
  // Only a "0x" prefix switches the base; "010" is read as decimal 10, and "-0x10" as -16.
  int base = (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) ? 16 : 10;
  char* end = nullptr;
  errno = 0;
  long long v = strtoll(s, &end, base);
  // The text has to be a number from end to end, and errno catches values beyond a long long.
  if (errno || !end || *end || end == s) Fail("bad number '" + t.text + "'");
  return v;
}

void PutLe(std::vector<uint8_t>* out, int64_t v, int bytes) {
  // Stores the low `bytes` bytes of the two's complement value, so -1 in 2 bytes is FF FF.
  for (int i = 0; i < bytes; i++) out->push_back((uint8_t)((uint64_t)v >> (8 * i)));
}

void PutRanged(std::vector<uint8_t>* out, const Token& t, int64_t lo, int64_t hi, int bytes) {
  int64_t v = ParseNumber(t);
  if (v < lo || v > hi) Fail("value " + t.text + " does not fit its operand");
  PutLe(out, v, bytes);
}

int IsNumberWord(const Token& t) {
  if (t.kind != TOKEN_WORD) return 0;
  const char* s = t.text.c_str();
  if (*s == '-') s++;
  // Only a leading digit counts as a number, so label names cannot start with a digit.
  return isdigit((unsigned char)*s);
}

// A label or a number for an i32 offset operand.
void PutOffset(Item* item, const Token& t, int relative) {
  // A numeric offset is written as given, with no adjustment for relative operands.
  if (IsNumberWord(t)) {
    PutRanged(&item->bytes, t, INT32_MIN, INT32_MAX, 4);
    return;
  }
  if (t.kind != TOKEN_WORD) Fail("label expected");
  item->fixups.push_back({item->bytes.size(), t.text, relative});
  PutLe(&item->bytes, 0, 4);
}

void PutString(std::vector<uint8_t>* out, const Token& t) {
  if (t.kind != TOKEN_STRING) Fail("string expected");
  out->insert(out->end(), t.text.begin(), t.text.end());
  out->push_back(0);
}

struct Cursor {
  const std::vector<Token>* tokens;
  size_t at;
  const Token& Next() {
    if (at >= tokens->size()) Fail("operand missing");
    return (*tokens)[at++];
  }
  int Done() const { return at >= tokens->size(); }
};

void PutOperand(Item* item, uint8_t type, Cursor* c) {
  std::vector<uint8_t>* out = &item->bytes;
  switch (type) {
    case OPERAND_U8: PutRanged(out, c->Next(), 0, 255, 1); break;
    case OPERAND_I8: PutRanged(out, c->Next(), -128, 127, 1); break;
    case OPERAND_U16: PutRanged(out, c->Next(), 0, 65535, 2); break;
    case OPERAND_I16:
    case OPERAND_VAR: PutRanged(out, c->Next(), -32768, 32767, 2); break;
    case OPERAND_READ_ID: PutRanged(out, c->Next(), -32768, 65535, 2); break;
    // The range covers both spellings, so -1 and 0xFFFFFFFF give the same four bytes.
    case OPERAND_I32: PutRanged(out, c->Next(), INT32_MIN, UINT32_MAX, 4); break;
    case OPERAND_TARGET: PutOffset(item, c->Next(), 0); break;
    case OPERAND_SKIP: PutOffset(item, c->Next(), 1); break;
    // Padding consumes no token.
    case OPERAND_PAD: out->push_back(0); break;
    case OPERAND_STRING: PutString(out, c->Next()); break;
  }
}

// Each option is a read id, a string and an action, with options separated by '|'. For example,
// CHOICE 1 "Yes" goto yes | 2 "No" goto no. The count byte is reserved first and patched once the
// options are counted.
void AssembleChoice(Item* item, Cursor* c) {
  size_t countAt = item->bytes.size();
  PutLe(&item->bytes, 0, 2);  // count, pad
  int count = 0;
  while (!c->Done()) {
    if (count > 0) {
      const Token& bar = c->Next();
      if (bar.kind != TOKEN_BAR) Fail("'|' expected between options");
    }
    PutOperand(item, OPERAND_READ_ID, c);
    PutOperand(item, OPERAND_STRING, c);
    const Token& action = c->Next();
    if (action.kind == TOKEN_WORD && strcasecmp(action.text.c_str(), "var") == 0) {
      item->bytes.push_back(CHOICE_ACTION_VARIABLE);
      for (uint8_t t : {OPERAND_U8, OPERAND_I16, OPERAND_U8, OPERAND_I16, OPERAND_PAD}) PutOperand(item, t, c);
    } else if (action.kind == TOKEN_WORD && strcasecmp(action.text.c_str(), "goto") == 0) {
      // goto targets are absolute (relative 0), unlike the skip of IF.
      item->bytes.push_back(CHOICE_ACTION_JUMP);
      PutOperand(item, OPERAND_TARGET, c);
      PutOperand(item, OPERAND_PAD, c);
    } else if (action.kind == TOKEN_WORD && strcasecmp(action.text.c_str(), "load") == 0) {
      item->bytes.push_back(CHOICE_ACTION_SCENARIO);
      PutOperand(item, OPERAND_STRING, c);
    } else {
      Fail("choice action must be var, goto or load");
    }
    count++;
  }
  if (count < 1 || count > SCRIPT_MAX_CHOICES) Fail("CHOICE takes 1 to 4 options");
  item->bytes[countAt] = (uint8_t)count;
}

void AssembleIf(Item* item, Cursor* c) {
  const std::vector<Token>& t = *c->tokens;
  // The comparison form is chosen when the third token is a comparison (IF var op value label);
  // any other shape falls back to opcode 0x01's table operands.
  if (t.size() >= 3 && t[2].kind == TOKEN_COMPARE) {
    static const char* const kCompare[] = {"", ">=", "<=", "==", "!=", ">", "<"};
    const Token& var = c->Next();
    const Token& cmp = c->Next();
    const Token& value = c->Next();
    int code = 0;
    for (int i = 1; i <= 6; i++)
      if (cmp.text == kCompare[i]) code = i;
    if (!code) Fail("comparison must be one of >= <= == != > <");
    Token rhs = value;
    // A value written as v7 sets bit 0x10 in the code and stores 7. So IF 3 >= v7 done gives code
    // 0x11, operands 3 and 7, a skip relative to the instruction's end, and a zero byte.
    if (value.kind == TOKEN_WORD && (value.text[0] == 'v' || value.text[0] == 'V')) {
      code |= 0x10;
      rhs.text = value.text.substr(1);
    }
    item->bytes.push_back((uint8_t)code);
    PutRanged(&item->bytes, var, -32768, 32767, 2);
    PutRanged(&item->bytes, rhs, -32768, 32767, 2);
    PutOffset(item, c->Next(), 1);
    item->bytes.push_back(0);
    return;
  }
  const ScriptOpcodeInfo* info = FindScriptOpcode(0x01);
  for (int i = 0; i < SCRIPT_MAX_OPERANDS && info->operands[i].type != OPERAND_NONE; i++)
    PutOperand(item, info->operands[i].type, c);
}

void AssembleLine(const std::vector<Token>& tokens, Item* item) {
  const Token& head = tokens[0];
  if (head.kind != TOKEN_WORD) Fail("mnemonic expected");
  Cursor c{&tokens, 1};
  if (strcasecmp(head.text.c_str(), ".byte") == 0) {
    while (!c.Done()) PutRanged(&item->bytes, c.Next(), -128, 255, 1);
    return;
  }
  const ScriptOpcodeInfo* info = FindScriptOpcodeByName(head.text.c_str());
  // A number in place of a mnemonic is accepted only when the opcode table defines it.
  if (!info && IsNumberWord(head)) {
    int64_t code = ParseNumber(head);
    if (code < 0 || code > 255) Fail("opcode out of range");
    info = FindScriptOpcode((uint8_t)code);
    if (!info) Fail("undefined opcode " + head.text + " (use .byte for raw bytes)");
  }
  if (!info) Fail("unknown mnemonic '" + head.text + "'");
  item->bytes.push_back(info->code);
  if (info->code == 0x01) {
    AssembleIf(item, &c);
  } else {
    for (int i = 0; i < SCRIPT_MAX_OPERANDS && info->operands[i].type != OPERAND_NONE; i++) {
      if (info->operands[i].type == OPERAND_CHOICES)
        AssembleChoice(item, &c);
      else
        PutOperand(item, info->operands[i].type, &c);
    }
  }
  // Tokens left after the last operand are an error instead of being dropped.
  if (!c.Done()) Fail("too many operands for " + std::string(info->name));
}

}  // namespace

int AssembleScript(const std::string& source, std::vector<uint8_t>* code, std::string* error) {
  std::vector<Item> items;
  std::map<std::string, uint32_t> labels;
  std::map<std::string, int> labelLines;
  uint32_t offset = 0;
  int lineNumber = 0;
  size_t pos = 0;
  try {
    // The <= also takes a last line without a newline. A trailing newline adds one more empty
    // line, which produces nothing.
    while (pos <= source.size()) {
      size_t eol = source.find('\n', pos);
      if (eol == std::string::npos) eol = source.size();
      std::string line = source.substr(pos, eol - pos);
      pos = eol + 1;
      lineNumber++;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string label;
      std::vector<Token> tokens = Tokenize(line, &label);
      if (!label.empty()) {
        if (labels.count(label)) Fail("label '" + label + "' defined twice");
        // The label gets the offset before this line's bytes, so a label on an instruction line
        // points at that instruction. Labels are compared with case, unlike mnemonics.
        labels[label] = offset;
        labelLines[label] = lineNumber;
      }
      if (tokens.empty()) continue;
      Item item{lineNumber, {}, {}};
      AssembleLine(tokens, &item);
      offset += (uint32_t)item.bytes.size();
      items.push_back(std::move(item));
    }
    code->clear();
    for (Item& item : items) {
      // Reset per item, so an undefined label is reported on the line that uses it.
      lineNumber = item.line;
      uint32_t start = (uint32_t)code->size();
      uint32_t end = start + (uint32_t)item.bytes.size();
      for (const Fixup& f : item.fixups) {
        auto it = labels.find(f.label);
        if (it == labels.end()) Fail("undefined label '" + f.label + "'");
        // Relative operands count from the end of their instruction: an 8-byte item at 10 ends at
        // 18, and a label at 30 is stored as 12.
        int64_t v = f.relative ? (int64_t)it->second - end : (int64_t)it->second;
        for (int i = 0; i < 4; i++) item.bytes[f.at + i] = (uint8_t)((uint64_t)v >> (8 * i));
      }
      code->insert(code->end(), item.bytes.begin(), item.bytes.end());
    }
  } catch (const Failure& failure) {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + failure.message;
    return 0;
  }
  return 1;
}

int AssembleScriptFile(const std::string& source, std::vector<uint8_t>* stored, std::string* error) {
  if (!AssembleScript(source, stored, error)) return 0;
  // The bytes are encoded only after the whole assembly has succeeded, so a failure leaves the
  // output unencoded.
  EncodeScriptBytes(stored->data(), (uint32_t)stored->size());
  return 1;
}
