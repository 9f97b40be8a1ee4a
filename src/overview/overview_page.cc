/*
 * Turns a finished Overview into one HTML page held in a single string, which each writer appends
 * to in turn. OverviewPage writes the head, the style and the heading, then calls for the heat
 * map, the node table and the echo table, and closes the page. Text from the host passes through
 * HtmlText, which converts it to UTF-8 and escapes it, while Cell adds what it is given as it
 * stands. A grade reaches the page as a class name from GradeClass, and kStyle gives that class
 * its colours.
 */
#include "overview/overview_page.h"

#include <iterator>

#include "kovisk_version.h"
#include "platform/console/console.h"
#include "text/text.h"

namespace kovisk::overview {

using report::ConferenceRow;
using report::ConferenceShown;
using report::EchoRating;
using report::Grade;

namespace {

// The class of a grade's cells and badges, which the style gives its tint.
std::string_view GradeClass(Grade grade) {
  // In the order of Grade.
  static constexpr std::string_view kClasses[] = {"g-future", "g-perfect", "g-good", "g-ok",
                                                  "g-slow",   "g-bad",     "g-old",  "g-warning",
                                                  "g-stale",  "g-unrecd"};
  // The check is on the count only: it stops a build where Grade gained or lost a member, but not
  // one where two members changed places, so a new order has to be carried into kClasses by hand.
  static_assert(std::size(kClasses) == static_cast<size_t>(Grade::kUnrecd) + 1);
  return kClasses[static_cast<size_t>(grade)];
}

// Light tints for the fresh grades and strong ones for the old, readable in colour and on a
// grey printer alike.
constexpr std::string_view kStyle = R"css(
:root { color-scheme: light; }
* { box-sizing: border-box; }
body { margin: 24px 32px; font: 14px/1.4 "DejaVu Sans", "Segoe UI", Helvetica, Arial, sans-serif;
  color: #1d232a; background: #fff; }
header { border-bottom: 3px solid #1d3b5a; padding-bottom: 8px; margin-bottom: 20px; }
h1 { font-size: 24px; margin: 0 0 4px; color: #1d3b5a; }
h2 { font-size: 17px; margin: 28px 0 8px; color: #1d3b5a; }
.sub { margin: 0; color: #4a5560; }
.sub b { color: #1d232a; }
table { border-collapse: collapse; }
table.figures th, table.figures td { padding: 3px 10px; border-bottom: 1px solid #dde2e7;
  text-align: left; white-space: nowrap; }
table.figures th { background: #eef2f6; border-bottom: 2px solid #b8c3ce; font-weight: 600; }
table.figures tbody tr:nth-child(even) td { background: #f8fafb; }
table.figures .num { text-align: right; font-variant-numeric: tabular-nums; }
.tag, .addr { font-family: "DejaVu Sans Mono", Consolas, monospace; }
table.figures td.word { text-align: center; }
.badge { display: inline-block; min-width: 94px; padding: 0 6px; border-radius: 3px;
  font-weight: 600; text-align: center; }
.legend { display: flex; flex-wrap: wrap; gap: 6px; margin: 0 0 12px; padding: 0; list-style: none; }
.legend li { display: flex; align-items: center; gap: 5px; font-size: 12px; margin-right: 8px; }
.legend .swatch { display: inline-block; width: 22px; height: 14px; border: 1px solid #9aa5b1; }
.heat { overflow-x: auto; }
table.heat td, table.heat th { border: 1px solid #fff; }
table.heat th.echo { writing-mode: vertical-rl; transform: rotate(180deg); font-weight: normal;
  font-size: 11px; padding: 4px 0; height: 64px; vertical-align: bottom; }
table.heat th.node { text-align: left; font-weight: normal; padding: 0 6px 0 0; font-size: 12px;
  white-space: nowrap; }
table.heat th.sysop { text-align: left; font-weight: normal; padding: 0 10px 0 0; font-size: 12px;
  color: #4a5560; white-space: nowrap; max-width: 180px; overflow: hidden; text-overflow: ellipsis; }
table.heat td { width: 30px; min-width: 30px; height: 22px; text-align: center; font-size: 11px;
  font-variant-numeric: tabular-nums; }
.g-future { background: #7b5ea7; color: #fff; }
.g-perfect { background: #1a7f45; color: #fff; }
.g-good { background: #4caf62; color: #fff; }
.g-ok { background: #a6d96a; color: #1d232a; }
.g-slow { background: #e3ef8b; color: #1d232a; }
.g-bad { background: #fee08b; color: #1d232a; }
.g-old { background: #fdae61; color: #1d232a; }
.g-warning { background: #f46d43; color: #fff; }
.g-stale { background: #d73027; color: #fff; }
.g-unrecd { background: #8c0a26; color: #fff; }
.none { background: #eef1f4; }
.hidden { background: repeating-linear-gradient(45deg, #d5dae0 0 3px, #f3f5f7 3px 6px); }
footer { margin-top: 28px; color: #6a757f; font-size: 12px; }
@media print {
  body { margin: 0; font-size: 11px; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  .heat { overflow: visible; }
  section { break-inside: avoid; }
  tr { break-inside: avoid; }
}
@page { size: landscape; margin: 12mm; }
)css";

std::string Word(const EchoRating& rating) { return std::string(text::Trim(rating.word)); }

std::string Number(int64_t value) { return text::NumberText(value); }

// A stored 0 comes out as 0; the dash is only for a figure that does not exist. No padding is
// needed, as the num class aligns to the right.
std::string NumberOrDash(const std::optional<int64_t>& value) {
  return value ? Number(*value) : "-";
}

// The html goes in unescaped, because WordCell passes markup through it. A caller with plain text
// must run it through HtmlText first. An empty class leaves the attribute out.
void Cell(std::string& page, std::string_view css_class, std::string_view html) {
  page += "<td";
  if (!css_class.empty()) {
    page += " class=\"";
    page += css_class;
    page += "\"";
  }
  page += ">";
  page += html;
  page += "</td>";
}

// When rated is false the rating still holds its default values, so it is not looked at and a dash
// without a badge is written. The word is converted with HtmlText's default code page, as no other
// is passed in.
void WordCell(std::string& page, bool rated, const EchoRating& rating) {
  if (!rated) {
    Cell(page, "word", "-");
    return;
  }
  Cell(page, "word",
       "<span class=\"badge " + std::string(GradeClass(rating.grade)) + "\">" +
           HtmlText(Word(rating)) + "</span>");
}

void WriteLegend(std::string& page) {
  page += "<ul class=\"legend\">";
  // Spelled out by hand to run from the freshest grade to the oldest, with kFuture last although
  // it is first in kClasses. A grade missing here would still colour cells but have no entry in
  // the legend.
  for (Grade grade :
       {Grade::kPerfect, Grade::kGood, Grade::kOk, Grade::kSlow, Grade::kBad, Grade::kOld,
        Grade::kWarning, Grade::kStale, Grade::kUnrecd, Grade::kFuture}) {
    page += "<li><span class=\"swatch ";
    page += GradeClass(grade);
    page += "\"></span>";
    page += HtmlText(text::Trim(report::GradeWord(grade)));
    page += "</li>";
  }
  // These two explain the cells without an age, which have no grade and take the classes none and
  // hidden.
  page += "<li><span class=\"swatch none\"></span>listed, not in the G-Bag</li>";
  page += "<li><span class=\"swatch hidden\"></span>not listed in the report</li>";
  page += "</ul>\n";
}

void WriteHeatMap(std::string& page, const Overview& overview,
                  const platform::CodePage& code_page) {
  page += "<section id=\"heat-map\"><h2>Heat map: age of each conference in each G-Bag</h2>\n";
  WriteLegend(page);
  page += "<div class=\"heat\"><table class=\"heat\"><thead><tr><th></th><th></th>";
  for (const OverviewEcho& echo : overview.echoes) {
    page += "<th class=\"echo tag\" scope=\"col\">" +
            HtmlText(text::TrimRight(echo.tag), code_page) + "</th>";
  }
  page += "</tr></thead>\n<tbody>\n";
  for (const OverviewNode& node : overview.nodes) {
    page += "<tr><th class=\"node addr\" scope=\"row\">" + HtmlText(node.address, code_page) +
            "</th><th class=\"sysop\">" + HtmlText(node.sysop_name, code_page) + "</th>";
    // One index serves both lists: cell e belongs to echo e, as BuildOverview fills them. A node
    // with fewer cells would give a shorter row, and one with more would read past the echoes.
    for (size_t e = 0; e < node.cells.size(); ++e) {
      const ConferenceRow& cell = node.cells[e];
      // Already escaped, quotes included, so it can stand inside the title attribute below.
      const std::string where = HtmlText(node.address, code_page) + " " +
                                HtmlText(text::TrimRight(overview.echoes[e].tag), code_page);
      // The bag entry is asked first, so an echo that is in the G-Bag shows its age even if its
      // row is marked kHidden. An entry of day 1000 and age 12 gives a cell reading 12, with "day
      // 1000, 12 days old" in its title.
      if (cell.bag_entry) {
        page += "<td class=\"" + std::string(GradeClass(cell.rating.grade)) + "\" title=\"" +
                where + ": day " + Number(cell.bag_entry->day) + ", " + Number(cell.rating.age) +
                " days old, " + HtmlText(Word(cell.rating), code_page) + "\">" +
                Number(cell.rating.age) + "</td>";
      } else if (cell.shown == ConferenceShown::kHidden) {
        page += "<td class=\"hidden\" title=\"" + where + ": not listed\"></td>";
      } else {
        page += "<td class=\"none\" title=\"" + where + ": not in the G-Bag\"></td>";
      }
    }
    page += "</tr>\n";
  }
  page += "</tbody></table></div></section>\n";
}

void WriteNodeTable(std::string& page, const Overview& overview,
                    const platform::CodePage& code_page) {
  page += "<section id=\"nodes\"><h2>Nodes, worst first</h2>\n";
  page +=
      "<table class=\"figures\" id=\"node-table\"><thead><tr><th>Node</th><th>Sysop</th>"
      "<th class=\"num\">G-Bag</th><th class=\"num\">Avg.</th><th>Oldest</th>"
      "<th class=\"num\">Age</th><th>Worst</th><th>Bag</th></tr></thead>\n<tbody>\n";
  // The nodes are taken in the order they come, so the heading's "worst first" holds because
  // BuildOverview has sorted them.
  for (const OverviewNode& node : overview.nodes) {
    page += "<tr>";
    Cell(page, "addr", HtmlText(node.address, code_page));
    Cell(page, "", HtmlText(node.sysop_name, code_page));
    Cell(page, "num", Number(node.g_bag));
    Cell(page, "num", NumberOrDash(node.average));
    // Both branches write two cells; with one less the rating would slide under Age.
    if (node.oldest) {
      Cell(page, "tag", HtmlText(text::TrimRight(overview.echoes[*node.oldest].tag), code_page));
      Cell(page, "num", Number(node.worst.age));
    } else {
      Cell(page, "tag", "-");
      Cell(page, "num", "-");
    }
    WordCell(page, node.oldest.has_value(), node.worst);
    Cell(page, "", node.consolidated ? "Yes" : "No");
    page += "</tr>\n";
  }
  page += "</tbody></table></section>\n";
}

void WriteEchoTable(std::string& page, const Overview& overview,
                    const platform::CodePage& code_page) {
  page += "<section id=\"conferences\"><h2>Conferences</h2>\n";
  page +=
      "<table class=\"figures\" id=\"echo-table\"><thead><tr><th>Echo</th>"
      "<th class=\"num\">Nodes</th><th class=\"num\">Newest</th><th class=\"num\">Oldest</th>"
      "<th>Worst</th><th>Description</th></tr></thead>\n<tbody>\n";
  for (const OverviewEcho& echo : overview.echoes) {
    page += "<tr>";
    Cell(page, "tag", HtmlText(text::TrimRight(echo.tag), code_page));
    Cell(page, "num", Number(echo.nodes));
    Cell(page, "num", NumberOrDash(echo.newest_day));
    Cell(page, "num", NumberOrDash(echo.oldest_day));
    // BuildOverview sets worst together with oldest_day, so the day tells whether the rating means
    // anything.
    WordCell(page, echo.oldest_day.has_value(), echo.worst);
    // The whole description goes in here, unlike the console table, which cuts it at 36
    // characters.
    Cell(page, "", HtmlText(text::Trim(echo.description), code_page));
    page += "</tr>\n";
  }
  page += "</tbody></table></section>\n";
}

}  // namespace

// Conversion comes before escaping. In UTF-8 each byte of a character beyond ASCII is 128 or more,
// so the loop can go byte by byte without mistaking part of one for a special character. It passes
// over the text once, so the ampersands it adds are not escaped again: R&D goes from 3 characters
// to 7.
std::string HtmlText(std::string_view host_text, const platform::CodePage& code_page) {
  const std::string unicode = code_page.ToUtf8(host_text);
  std::string html;
  html.reserve(unicode.size());
  for (char c : unicode) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

std::string OverviewPage(const Overview& overview, const PageHeading& heading) {
  // Only the name is read in the heading's code page; the address and date use the default one.
  // The name is escaped once here and used in both the title and the heading.
  const std::string bbs = HtmlText(heading.bbs_name, heading.code_page);
  const std::string address = HtmlText(heading.address);
  const std::string date = HtmlText(heading.date);
  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<title>G-Bag overview of " + bbs + " (" + address + "), " + date + "</title>\n";
  page += "<style>";
  // Added raw: browsers do not decode character references inside a style element, so escaped
  // quotes would spoil the font names.
  page += kStyle;
  page += "</style>\n</head>\n<body>\n";
  page += "<header><h1>G-Bag overview of <span id=\"bbs-name\">" + bbs + "</span></h1>\n";
  page += "<p class=\"sub\">Node <b id=\"own-address\">" + address +
          "</b> &middot; <b id=\"date\">" + date + "</b> (day " + Number(overview.today) +
          ") &middot; " + Number(static_cast<int64_t>(overview.nodes.size())) + " nodes, " +
          Number(static_cast<int64_t>(overview.echoes.size())) + " conferences</p></header>\n";
  WriteHeatMap(page, overview, heading.code_page);
  WriteNodeTable(page, overview, heading.code_page);
  WriteEchoTable(page, overview, heading.code_page);
  page +=
      "<footer>Ages in days as each node's echomail report gives them today. Written by "
      "KOVISK V";
  // Goes in unescaped, so the macro has to be plain text without markup characters.
  page += KOVISK_VERSION;
  page += ".</footer>\n</body>\n</html>\n";
  return page;
}

}  // namespace kovisk::overview
