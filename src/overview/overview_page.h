#ifndef KOVISK_OVERVIEW_OVERVIEW_PAGE_H_
#define KOVISK_OVERVIEW_OVERVIEW_PAGE_H_

#include <string>
#include <string_view>

#include "overview/overview.h"
#include "platform/console/code_page.h"

namespace kovisk::overview {

// What the page's heading names: the own system and the day of the figures.
struct PageHeading {
  std::string_view bbs_name;  // host text (CP437)
  std::string_view address;   // the own address, "370/12"
  std::string_view date;      // "mm-dd-yyyy"
  // How the host's bytes 128 to 255 are shown.
  const platform::CodePage& code_page = platform::CodePage::Cp437();
};

// The overview as one self-contained HTML page in UTF-8: the heading, a heat map of nodes by
// conferences coloured by rating with its legend, the node table and the conference table. It
// needs no other file, script or font. Every host text is shown as its characters in the
// heading's code page and escaped, so no byte of a host file becomes markup. Its lines end in
// "\n".
std::string OverviewPage(const Overview& overview, const PageHeading& heading);

// The host text as HTML text: its code page shown as Unicode, with "&", "<", ">", '"' and "'"
// escaped.
std::string HtmlText(std::string_view host_text,
                     const platform::CodePage& code_page = platform::CodePage::Cp437());

}  // namespace kovisk::overview

#endif  // KOVISK_OVERVIEW_OVERVIEW_PAGE_H_
