#include "platform/console/code_page.h"

#include <gtest/gtest.h>

#include "platform/console/console.h"

namespace kovisk::platform {
namespace {

TEST(CodePageTest, ShowsTheUpperHalfInTheChosenPage) {
  struct Case {
    int page;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {866, "\x80\xa0\xe0\xf0\xf1", "\u0410\u0430\u0440\u0401\u0451"},
      {866, "\x8f\xe0\xa8\xa2\xa5\xe2", "\u041f\u0440\u0438\u0432\u0435\u0442"},
      {850, "\x9b\xd5\xe7", "\u00f8\u0131\u00fe"},
      {852, "\x85\xa5\xe4", "\u016f\u0105\u0144"},
      {437, "\x9b\xe0\xfe", "\u00a2\u03b1\u25a0"},
  };
  for (const Case& c : cases) {
    std::optional<CodePage> page = CodePage::Load(c.page);
    ASSERT_TRUE(page) << c.page;
    EXPECT_EQ(page->number(), c.page);
    EXPECT_EQ(page->ToUtf8(c.bytes), c.shown) << c.page;
  }
}

TEST(CodePageTest, LowerHalfStaysAsTheConsoleShowsIt) {
  std::string low;
  for (int byte = 0; byte < 128; ++byte) low += static_cast<char>(byte);
  for (int number : {437, 850, 852, 866}) {
    EXPECT_EQ(CodePage::Load(number)->ToUtf8(low), Cp437ToUtf8(low)) << number;
    const std::string shown = CodePage::Load(number)->ToUtf8(std::string("a\x00\x1b\r\n\x80", 6));
    for (char c : shown) EXPECT_FALSE(c >= 0 && c < 32) << number;
  }
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(CodePage::Cp437().ToUtf8(all), Cp437ToUtf8(all));
}

TEST(CodePageTest, OtherPagesAreNotTaken) {
  for (int number : {0, 1251, 865, -866}) EXPECT_FALSE(CodePage::Load(number)) << number;
}

}  // namespace
}  // namespace kovisk::platform
