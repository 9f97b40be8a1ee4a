#include "platform/console/code_page.h"

#include <utility>

#include "platform/console/code_page_system.h"
#include "platform/console/console.h"

namespace kovisk::platform {

const CodePage& CodePage::Cp437() {
  static const CodePage page = [] {
    CodePage cp437;
    for (int byte = 128; byte < 256; ++byte) {
      cp437.upper_[static_cast<size_t>(byte - 128)] =
          Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
    }
    return cp437;
  }();
  return page;
}

std::optional<CodePage> CodePage::Load(int number) {
  if (number == 437) return Cp437();
  if (number != 850 && number != 852 && number != 866) return std::nullopt;
  std::optional<std::array<std::string, 128>> upper = internal::UpperHalfOf(number);
  if (!upper) return std::nullopt;
  CodePage page;
  page.number_ = number;
  page.upper_ = std::move(*upper);
  return page;
}

std::string CodePage::ToUtf8(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && static_cast<unsigned char>(text[i]) < 128) continue;
    AppendCp437AsUtf8(out, text.substr(start, i - start));
    if (i < text.size()) out += upper_[static_cast<unsigned char>(text[i]) - 128u];
    start = i + 1;
  }
  return out;
}

}  // namespace kovisk::platform
