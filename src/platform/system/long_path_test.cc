/*
 * Checks LongPathForm on both sides of the 248-character limit and for each kind of path start,
 * with long paths built to an exact length by PathOf and compared as narrow strings.
 */
#include "platform/system/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace kovisk::platform::internal {
namespace {

// A path of `length` characters: `start` followed by directory names of "x".
std::wstring PathOf(const std::wstring& start, size_t length) {
  std::wstring path = start;
  while (path.size() < length) path += path.size() % 10 == 9 ? L'\\' : L'x';
  // At length 300 the last character added is a separator, since 299 % 10 is 9; it becomes a name
  // character, so the path ends in a name and the length stays 300.
  if (path.back() == L'\\') path.back() = L'y';
  return path;
}

// Narrows each character by itself, which keeps the text only for ASCII such as these paths.
std::string Shown(const std::wstring& path) { return std::string(path.begin(), path.end()); }

TEST(LongPathFormTest, PathsFrom248CharactersOnTakeTheLongForm) {
  const std::wstring just_short = PathOf(L"C:\\", kLongPathFrom - 1);
  const std::wstring just_long = PathOf(L"C:\\", kLongPathFrom);
  const std::wstring unc = PathOf(L"\\\\server\\share\\", 300);
  const std::wstring long_form = PathOf(L"\\\\?\\C:\\", 300);
  const std::wstring device = PathOf(L"\\\\.\\", 300);
  const std::wstring rooted = PathOf(L"\\", 300);
  struct Case {
    std::wstring path;
    std::wstring form;
  } cases[] = {
      {L"C:\\GT\\NETMAIL\\MESSAGE.CTL", L"C:\\GT\\NETMAIL\\MESSAGE.CTL"},
      {L"\\\\server\\share\\GT", L"\\\\server\\share\\GT"},
      {just_short, just_short},
      {just_long, L"\\\\?\\" + just_long},
      {L"d" + just_long.substr(1), L"\\\\?\\d" + just_long.substr(1)},
      {unc, L"\\\\?\\UNC\\" + unc.substr(2)},
      // Already in a form of the system's own, or in none it knows: as it is.
      {long_form, long_form},
      {device, device},
      {rooted, rooted},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(LongPathForm(c.path)), Shown(c.form)) << Shown(c.path);
  }
  // Pins the limit as a number, so that a changed kLongPathFrom fails here.
  EXPECT_EQ(just_short.size(), 247u);
  EXPECT_EQ(just_long.size(), 248u);
}

}  // namespace
}  // namespace kovisk::platform::internal
