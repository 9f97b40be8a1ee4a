#ifndef KOVISK_PLATFORM_CONSOLE_CODE_PAGE_H_
#define KOVISK_PLATFORM_CONSOLE_CODE_PAGE_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kovisk::platform {

// How host texts are shown on the console, in the log and in pages: bytes 0 to 127 always as
// their CP437 characters (0 as a blank, 1 to 31 and 127 as the CP437 glyphs), bytes 128 to 255
// in the host's DOS code page. The bytes themselves are never changed in a file.
class CodePage {
 public:
  // Code page 437, the default.
  static const CodePage& Cp437();

  // Code page 437, 850, 852 or 866, its upper half taken from the system's converter (iconv).
  // Nothing for another number or when the system cannot convert that code page.
  static std::optional<CodePage> Load(int number);

  int number() const { return number_; }

  // The text as UTF-8; no byte comes out as a control character.
  std::string ToUtf8(std::string_view text) const;

  // UTF-8 text (standard error's) as this code page's bytes, for a DOS screen: ASCII stays as
  // it is, line ends among it; a character of bytes 128 to 255 of the page, or one that ToUtf8
  // gives for a byte below 32 or 127, becomes that byte, except the bytes a DOS console acts on
  // (7, 8, 9, 10, 13 and 27), whose glyphs become "?", as does anything else.
  std::string FromUtf8(std::string_view utf8) const;

 private:
  CodePage() = default;
  int number_ = 437;
  // The UTF-8 of bytes 128 to 255.
  std::array<std::string, 128> upper_;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_CONSOLE_CODE_PAGE_H_
