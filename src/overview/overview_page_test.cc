/*
 * Checks the escaping and the code page conversion of HtmlText, with the default code page and
 * with 866.
 */
#include "overview/overview_page.h"

#include <gtest/gtest.h>

#include <optional>

namespace kovisk::overview {
namespace {

TEST(HtmlTextTest, EscapesMarkupAndShowsTheCodePage) {
  EXPECT_EQ(HtmlText("<b>&\"'"), "&lt;b&gt;&amp;&quot;&#39;");
  // Byte 1 must appear as its CP437 picture, not as a control character.
  EXPECT_EQ(HtmlText("\x80\x01"), "\u00C7\u263A");
  const std::optional<platform::CodePage> cyrillic = platform::CodePage::Load(866);
  ASSERT_TRUE(cyrillic);
  EXPECT_EQ(HtmlText("\x80\xA0<", *cyrillic), "\u0410\u0430&lt;");
}

}  // namespace
}  // namespace kovisk::overview
