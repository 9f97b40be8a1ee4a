#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/system/long_path.h"
#include "platform/system/windows_text.h"

namespace kovisk::platform::internal {
namespace {

// Directory names of ten characters each, `count` of them.
std::string Names(int count) {
  std::string names;
  for (int i = 0; i < count; ++i) names += "\\dir-" + std::to_string(10000 + i);
  return names;
}

TEST(SystemPathTest, LongPathsAreMadeFullAndTakeTheLongForm) {
  std::wstring working(MAX_PATH, L'\0');
  working.resize(::GetCurrentDirectoryW(MAX_PATH, working.data()));
  ASSERT_GE(working.size(), 3u);
  if (working.back() != L'\\') working += L'\\';
  const std::wstring drive = working.substr(0, 2);  // "C:"
  struct Case {
    std::string path;
    std::wstring system;
  } cases[] = {
      // Short full paths go as they are, with "\" between names.
      {"C:\\GT\\NETMAIL\\MESSAGE.CTL", L"C:\\GT\\NETMAIL\\MESSAGE.CTL"},
      {"C:/GT//x", L"C:\\GT\\\\x"},
      {"\\\\server\\share\\GT", L"\\\\server\\share\\GT"},
      // Long ones are normalised as the system does before they take the long form.
      {"C:\\GT" + Names(30) + "\\.\\x\\..\\MSG.",
       L"\\\\?\\C:\\GT" + WidePath(Names(30)) + L"\\MSG"},
      {"//server/share" + Names(30), L"\\\\?\\UNC\\server\\share" + WidePath(Names(30))},
      // A relative path is made full first: it is long once the working directory is before it.
      {"rel" + Names(24), LongPathForm(working + L"rel" + WidePath(Names(24)))},
      {"\\GT", drive + L"\\GT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromWide(SystemPath(c.path)), Utf8FromWide(c.system)) << c.path;
  }
  EXPECT_GE(Utf8FromWide(SystemPath("rel" + Names(24))).size(), kLongPathFrom);
}

TEST(SystemPathTest, EachNameIsUtf8OrElseCp437) {
  // "\x84" alone is no UTF-8: that name is CP437 ("ä"), the UTF-8 one beside it stays UTF-8.
  EXPECT_EQ(WidePath("C:\\\xc3\xa4\\\x84.MSG"), L"C:\\\u00e4\\\u00e4.MSG");
}

}  // namespace
}  // namespace kovisk::platform::internal
