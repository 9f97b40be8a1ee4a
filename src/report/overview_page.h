#ifndef KOVISK_REPORT_OVERVIEW_PAGE_H_
#define KOVISK_REPORT_OVERVIEW_PAGE_H_

#include <string>
#include <string_view>

#include "report/overview.h"

namespace kovisk::report {

// What the page's heading names: the own system and the day of the figures.
struct PageHeading {
  std::string_view bbs_name;  // host text (CP437)
  std::string_view address;   // the own address, "370/12"
  std::string_view date;      // "mm-dd-yyyy"
};

// The overview as one self-contained HTML page in UTF-8: the heading, a heat map of nodes by
// conferences coloured by rating with its legend, the node table and the conference table. It
// needs no other file, script or font. Every host text is shown as its CP437 characters and
// escaped, so no byte of a host file becomes markup.
std::string OverviewPage(const Overview& overview, const PageHeading& heading);

// The host text as HTML text: CP437 shown as Unicode, with "&", "<", ">", '"' and "'" escaped.
std::string HtmlText(std::string_view host_text);

}  // namespace kovisk::report

#endif  // KOVISK_REPORT_OVERVIEW_PAGE_H_
