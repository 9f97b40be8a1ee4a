/*
 * Pins the ASCII helpers to the edges of their ranges, with bytes above 0x7F as inputs that must
 * stay unchanged or be refused. The last test covers reading a drive letter from the start of a
 * text, both narrow and wide.
 */
#include "platform/system/ascii.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace kovisk::platform {
namespace {

TEST(AsciiTest, CaseTouchesAsciiLettersOnly) {
  // '@' and '[' sit directly before 'A' and after 'Z', '`' and '{' directly before 'a' and after
  // 'z', so a range one too wide shows here.
  EXPECT_EQ(ToUpperAscii("az@[`{AZ gc=15 \x84x"), "AZ@[`{AZ GC=15 \x84X");
  EXPECT_EQ(ToLowerAscii("AZ@[`{az GC=\x8E"), "az@[`{az gc=\x8E");
  EXPECT_EQ(ToUpperAscii(""), "");
}

TEST(AsciiTest, DigitsAndLettersAreTheAsciiOnes) {
  for (char c : std::string_view("0189")) EXPECT_TRUE(IsAsciiDigit(c)) << c;
  // '/' (0x2F) and ':' (0x3A) are the direct neighbours of '0' and '9'.
  for (char c : std::string_view("/:a \xB2")) EXPECT_FALSE(IsAsciiDigit(c)) << c;
  for (char c : std::string_view("AZaz")) EXPECT_TRUE(IsAsciiLetter(c)) << c;
  for (char c : std::string_view("@[`{1 \x84")) EXPECT_FALSE(IsAsciiLetter(c)) << c;
  EXPECT_TRUE(IsAsciiDigit(L'7'));
  EXPECT_FALSE(IsAsciiLetter(L'\u00e4'));
}

TEST(AsciiTest, DriveLettersBeginATextWithALetterAndAColon) {
  const struct {
    std::string_view text;
    std::optional<char> drive;
  } cases[] = {
      {"c:\\GT", 'C'},           {"Z:", 'Z'},         {"d:x", 'D'},
      {"/srv/gt", std::nullopt}, {"\\GT", {}},        {"1:", std::nullopt},
      {"@:", std::nullopt},      {"C", std::nullopt}, {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DriveLetterOf(c.text), c.drive) << c.text;
  EXPECT_TRUE(StartsWithDrive(std::wstring_view(L"c:\\x")));
  // The drive stands further in, after `\\?\`, and so does not count.
  EXPECT_FALSE(StartsWithDrive(std::wstring_view(L"\\\\?\\c:")));
}

}  // namespace
}  // namespace kovisk::platform
