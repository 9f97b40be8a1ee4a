#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <set>

#include "testing/capturing_output.h"

namespace kovisk::platform {
namespace {

using test_support::CapturingTerminal;

// Decodes UTF-8 text of one character; 0 when the text is not exactly one well-formed one.
char32_t OneCodePoint(const std::string& utf8) {
  if (utf8.empty()) return 0;
  unsigned char lead = static_cast<unsigned char>(utf8[0]);
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || utf8.size() != length) return 0;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(utf8[i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  return code;
}

TEST(Cp437ToUtf8Test, ShowsBytesAsTheirCp437Characters) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0, " "},        {1, "\u263A"},   {7, "\u2022"},   {10, "\u25D9"},  {13, "\u266A"},
      {27, "\u2190"},  {31, "\u25BC"},  {'A', "A"},      {127, "\u2302"}, {128, "\u00C7"},
      {176, "\u2591"}, {196, "\u2500"}, {225, "\u00DF"}, {254, "\u25A0"}, {255, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int{c.byte};
  }
  EXPECT_EQ(Cp437ToUtf8(std::string("a\0\xc4z", 4)), "a \u2500z");
}

TEST(Cp437ToUtf8Test, EveryByteHasItsOwnPrintableCharacter) {
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    std::string shown = Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
    for (unsigned char out : shown) EXPECT_GE(out, 0x20) << byte;
    char32_t code = OneCodePoint(shown);
    EXPECT_NE(code, 0u) << byte;
    EXPECT_FALSE(code == 0x7F || (code >= 0x80 && code < 0xA0)) << byte;
    if (byte >= 0x20 && byte < 0x7F) {
      EXPECT_EQ(code, static_cast<char32_t>(byte));
    }
    EXPECT_EQ(code == U' ', byte == 0 || byte == 32) << byte;
    if (byte != 0) seen.insert(code);
  }
  EXPECT_EQ(seen.size(), 255u);
}

TEST(ConsoleTest, WithColoursOffSendsOnlyText) {
  CapturingTerminal terminal;
  {
    Console console(terminal, Colours::kOff);
    console.Clear();
    console.SetColour(Colour::kBrightWhite);
    console.Write("Kovisk");
    console.Bell();
    console.SetColour(Colour::kYellow);
    console.WriteLine(std::string("\xc4\0", 2));
    console.EndLine();
  }
  EXPECT_EQ(terminal.text(), "Kovisk\u2500 \n\n");
}

TEST(ConsoleTest, WithColoursOnSendsAnsiSequences) {
  struct Case {
    Colour colour;
    const char* sequence;
  } cases[] = {
      {Colour::kLightGreen, "\x1b[92m"}, {Colour::kLightCyan, "\x1b[96m"},
      {Colour::kLightRed, "\x1b[91m"},   {Colour::kLightMagenta, "\x1b[95m"},
      {Colour::kYellow, "\x1b[93m"},     {Colour::kBrightWhite, "\x1b[97m"},
  };
  for (const Case& c : cases) {
    CapturingTerminal terminal(true);
    { Console(terminal, Colours::kOn).SetColour(c.colour); }
    EXPECT_EQ(terminal.text(), std::string(c.sequence) + "\x1b[0m") << int(c.colour);
  }

  CapturingTerminal terminal(true);
  {
    Console console(terminal, Colours::kOn);
    console.Write("x");
    console.Clear();
    EXPECT_EQ(console.column(), 1);
    console.SetColour(Colour::kYellow);
    console.Write("A");
    console.Bell();
    console.EndLine();
  }
  EXPECT_EQ(terminal.text(), "x\x1b[H\x1b[2J\x1b[93mA\a\n\x1b[0m");
}

TEST(ConsoleTest, CountsOneColumnPerByte) {
  CapturingTerminal terminal;
  Console console(terminal, Colours::kOff);
  EXPECT_EQ(console.column(), 1);
  console.Write("abc");
  EXPECT_EQ(console.column(), 4);
  console.Write(std::string(80, '\xc4'));
  EXPECT_EQ(console.column(), 84);
  console.EndLine();
  EXPECT_EQ(console.column(), 1);
  console.WriteLine("line");
  EXPECT_EQ(console.column(), 1);
}

TEST(ConsoleTest, AdvanceToPadsWithBlanksOrStartsANewLine) {
  struct Case {
    const char* name;
    std::string before;
    int column;
    std::string sent;  // after `before`
    int column_after;
  } cases[] = {
      {"later column", "abc", 10, "      ", 10},
      {"same column", "abc", 4, "", 4},
      {"already past", "abcdefghijkl", 5, "\n    ", 5},
      {"past column 1", "ab", 1, "\n", 1},
      {"at the start", "", 1, "", 1},
      {"just past", "abcde", 5, "\n    ", 5},
  };
  for (const Case& c : cases) {
    CapturingTerminal terminal;
    Console console(terminal, Colours::kOff);
    console.Write(c.before);
    console.AdvanceTo(c.column);
    EXPECT_EQ(terminal.text(), c.before + c.sent) << c.name;
    EXPECT_EQ(console.column(), c.column_after) << c.name;
  }
}

TEST(ConsoleTest, WaitsForAKeyThroughTheTerminal) {
  CapturingTerminal terminal(true);
  Console console(terminal, Colours::kOff);
  EXPECT_TRUE(console.Interactive());
  console.WaitForKey();
  EXPECT_EQ(terminal.keys_waited(), 1);
  CapturingTerminal piped;
  EXPECT_FALSE(Console(piped, Colours::kOff).Interactive());
}

}  // namespace
}  // namespace kovisk::platform
