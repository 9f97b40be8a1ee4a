// kovisk-sample-host: lays out a small GT host to try kovisk on, and shows the messages that
// kovisk has answered in it.
//
//   kovisk-sample-host build DIR [--version 15|16] [--date MM-DD-YYYY]
//                     [--nodes N] [--echoes N] [--control-records N] [--messages N]
//                     [--requests N] [--seed N]
//   kovisk-sample-host show DIR
//
// Without a size option the host is the small hand-made sample. Any size option lays out a
// large host of that shape instead, every byte of it drawn from --seed, so the same options
// always give the same tree.
//
// DIR stands for drive C: of the host. kovisk is run on it with KOVISK_DRIVE_C=DIR,
// GTPATH=C:\GT and DIR as the working directory, so "\MAILOUT" is DIR/MAILOUT.
//
// The tool stands alone: it writes the host's files with its own small byte helpers and
// shares no code with kovisk, so a fault in kovisk's readers cannot hide in the sample.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "kovisk_version.h"

namespace {

namespace fs = std::filesystem;

// Both builders write this file and ClearTarget looks for it before removing a filled directory.
// With a new name here, sample hosts laid out earlier would be refused.
constexpr std::string_view kMarkerFileName = ".kovisk-sample";
constexpr std::string_view kLineEnd = "\r\n";
// First byte of a slot marker line. SlotMarker writes it and IsSlotMarker tests it, so writing and
// reading of bundles change together.
constexpr char kSlotMarkerByte = 24;
// ShowHost picks messages by these words in the subject. The requests are built with "ECHOMAIL
// REPORT" alone, without "KOV", so a freshly laid out host shows none of them.
constexpr std::string_view kReplySubjectWords = "KOV ECHOMAIL REPORT";

// Raised for every fault the tool reports to its user; main turns it into a message.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------
// Byte and text helpers

std::string PadRight(std::string_view text, size_t width) {
  std::string padded(text);
  // The test keeps the unsigned subtraction from wrapping. A longer text comes back uncut, so
  // fixed columns need a length check or a cut around the call.
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

std::string ZeroFill(int number, size_t width) {
  std::string digits = std::to_string(number);
  // ZeroFill(7, 5) gives "00007". A number wider than the field keeps all its digits.
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Joins lines into a text file's bytes, each line closed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += kLineEnd;
  }
  return bytes;
}

void PutLowFirst(std::string& bytes, size_t offset, int value) {
  // The cast keeps the low 16 bits: 370 is 0x0172 and goes out as 72 01, and -140 goes out as 74
  // FF. Bytes are replaced and not added, so the buffer must already reach offset + 1.
  uint16_t pattern = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<char>(pattern & 0xFF);
  bytes[offset + 1] = static_cast<char>(pattern >> 8);
}

void PutHighFirst(std::string& bytes, size_t offset, int value) {
  // The other byte order: 370 goes out as 01 72. HeaderRecord uses it for the origin net, while
  // its number and node go low byte first.
  uint16_t pattern = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<char>(pattern >> 8);
  bytes[offset + 1] = static_cast<char>(pattern & 0xFF);
}

int GetLowFirst(std::string_view bytes, size_t offset) {
  // Each byte passes through unsigned char first, because a plain char of 128 or more may be
  // negative and would fill the high byte with ones. The last cast brings the sign back: 74 FF
  // reads as -140.
  uint16_t pattern = static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                           (static_cast<unsigned char>(bytes[offset + 1]) << 8));
  return static_cast<int16_t>(pattern);
}

// Puts `text` into the fixed field at `offset`, zero-filled to `width`.
void PutField(std::string& bytes, size_t offset, size_t width, std::string_view text) {
  // Tested before the copy: a longer text would run into the next field, and the subtraction below
  // would wrap.
  if (text.size() > width) throw ToolError("field text too long: " + std::string(text));
  // Both replacements put in as many bytes as they take out, so the record keeps its length and
  // the later offsets stay right. "KOVISK" in a field of 31 gives 6 letters and 25 zero bytes.
  bytes.replace(offset, text.size(), text);
  bytes.replace(offset + text.size(), width - text.size(), width - text.size(), '\0');
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, since buffered bytes may fail to reach the file only at this point.
  out.close();
  if (!out) throw ToolError("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps CR LF and byte 26 as they are on systems whose text mode treats them
  // specially, so SplitHostLines sees them.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits a host text file into lines the way the host reads them: a carriage return ends a
// line and a line feed right after it belongs to that end, zero bytes are skipped, byte 26
// ends the data, and a last line without a line end still counts.
std::vector<std::string> SplitHostLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  // True while `line` holds bytes that no carriage return has closed. "A\r\nB" gives "A" and "B",
  // while "A\r\n" gives "A" alone, with no empty line after it.
  bool open_line = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char byte = bytes[i];
    if (byte == 26) break;
    if (byte == '\0') continue;
    if (byte == '\r') {
      lines.push_back(line);
      line.clear();
      open_line = false;
      // Steps over the line feed of this pair only. A line feed that does not directly follow a
      // carriage return stays in the line as an ordinary byte.
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    line += byte;
    open_line = true;
  }
  if (open_line) lines.push_back(line);
  return lines;
}

// ---------------------------------------------------------------------------------------------
// Dates

struct Date {
  // The defaults make 1 January 1987, which HostDayNumber counts as day 0.
  int month = 1;
  int day = 1;
  int year = 1987;
};

// Every fourth two-digit year is a leap year, 00 included; there is no century rule.
bool IsLeapForHost(int two_digit_year) { return two_digit_year % 4 == 0; }

// `month` must be 1 to 12, because month - 1 indexes the table.
int MonthLength(int month, int two_digit_year) {
  static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapForHost(two_digit_year)) return 29;
  return kLengths[month - 1];
}

// The day number as the host counts it: days since 1 January 1987 by the last two digits of
// the year only, so two-digit years below 87 count from the first day of their own year.
int HostDayNumber(const Date& date) {
  int y = date.year % 100;
  int total = 0;
  // For 03-01-1988 this loop adds 365 for 87, the next adds 31 and 29, and the day adds 0, which
  // makes 425. For 01-01-2024, y is 24, neither loop runs, and the day number is 0.
  for (int i = 87; i < y; ++i) total += IsLeapForHost(i) ? 366 : 365;
  for (int m = 1; m < date.month; ++m) total += MonthLength(m, y);
  return total + date.day - 1;
}

std::optional<Date> ParseDate(std::string_view text) {
  // Length and dashes are tested first, so the indexes and substr calls below stay in range.
  // "1-5-1987" is refused, as month and day need two digits.
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return std::nullopt;
  // Once these places are known to be digits, std::stoi cannot throw on the short pieces below.
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  Date date;
  date.month = std::stoi(std::string(text.substr(0, 2)));
  date.day = std::stoi(std::string(text.substr(3, 2)));
  date.year = std::stoi(std::string(text.substr(6, 4)));
  // The month has to pass before MonthLength may use it as an index. 02-29-1988 is accepted and
  // 02-29-1987 is not, as 87 % 4 is 3.
  if (date.month < 1 || date.month > 12) return std::nullopt;
  if (date.day < 1 || date.day > MonthLength(date.month, date.year % 100)) return std::nullopt;
  return date;
}

// Today's local date; a set SOURCE_DATE_EPOCH stands for "now", as it does for kovisk.
Date Today() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    long long value = std::strtoll(epoch, &end, 10);
    // The whole text must be a number without a minus sign. "12x" leaves `end` at the "x", and the
    // clock's time is kept.
    if (*end == '\0' && epoch[0] != '-') now = static_cast<std::time_t>(value);
  }
  // One thread: the C library's shared result is safe here, on every system.
  const std::tm parts = *std::localtime(&now);
  // The C library counts months from 0 and years from 1900.
  return Date{parts.tm_mon + 1, parts.tm_mday, parts.tm_year + 1900};
}

std::string DateText(const Date& date) {
  return ZeroFill(date.month, 2) + "-" + ZeroFill(date.day, 2) + "-" + ZeroFill(date.year, 4);
}

// ---------------------------------------------------------------------------------------------
// The sample host's content

constexpr int kOwnNet = 370;
// The nodelist table and the headings of the small and large routing files spell this address out
// as text, so a change here needs a change there too.
constexpr int kOwnNode = 500;

struct NodelistEntry {
  std::string_view address;  // as the nodelist writes it, plain or zero-filled
  std::string_view place;
  std::string_view bbs_name;
  std::string_view sysop;  // some close with a 9-character baud suffix such as " (1:2400)"
};

// Net 370 and a few neighbours. The requesters 370/5 and 370/20 stand in plain form, 370/6 in
// zero-filled form; 370/777 is missing on purpose.
constexpr NodelistEntry kNodelist[] = {
    {"370/0", "Pittsburgh PA 1-412-555-0100", "Net 370 Coordinator", "Ruth Emmerich (1:9600)"},
    {"370/1", "Pittsburgh PA 1-412-555-0101", "Steel City Hub", "Owen Pratt"},
    {"370/2", "McKeesport PA 1-412-555-0102", "The Iron Works", "Lena Morrow (1:2400)"},
    {"370/3", "Bethel Park PA 1-412-555-0103", "Bethel Crossing", "Sam Ortega"},
    {"370/4", "Monroeville PA 1-412-555-0104", "Gateway Online", "Priya Banerjee"},
    {"370/5", "Greensburg PA 1-412-555-0105", "Brandt's Bulletin", "Alice Brandt (1:2400)"},
    {"370/006", "Butler PA 1-412-555-0106", "Keller Korner", "Bruno Keller"},
    {"370/7", "Washington PA 1-412-555-0107", "Whiskey Rebellion", "Hal Dreyer"},
    {"370/8", "Latrobe PA 1-412-555-0108", "Rolling Rock BBS", "Mina Castro (1:1200)"},
    {"370/9", "Kittanning PA 1-412-555-0109", "River Bend", "Tom Albrecht"},
    {"370/10", "Beaver PA 1-412-555-0110", "Beaver Valley Net", "Jo Lindqvist"},
    {"370/11", "Sewickley PA 1-412-555-0111", "Sewickley Station", "Vera Hollis (1:9600)"},
    {"370/012", "Oakmont PA 1-412-555-0112", "Oakmont Exchange", "Henrik Sahl"},
    {"370/14", "Irwin PA 1-412-555-0114", "Lincoln Highway", "Nora Fitch"},
    {"370/15", "Ambridge PA 1-412-555-0115", "Bridgewater Board", "Paul Okafor (1:2400)"},
    {"370/17", "Tarentum PA 1-412-555-0117", "Allegheny Access", "Iris Wendt"},
    {"370/18", "Canonsburg PA 1-412-555-0118", "Canon Ball", "Gus Petrakis"},
    {"370/20", "Uniontown PA 1-412-555-0120", "Nowak Node", "Carla Nowak (1:9600)"},
    {"370/21", "Connellsville PA 412-555-0121", "Youghiogheny Line", "Dale Summers"},
    {"370/23", "New Castle PA 1-412-555-0123", "Castle Keep", "Rosa Imhof (1:2400)"},
    {"370/25", "Indiana PA 1-412-555-0125", "Christmas Tree Town", "Ben Achterberg"},
    {"370/27", "Johnstown PA 1-814-555-0127", "Flood City Forum", "Ada Kowalczyk"},
    {"370/30", "Altoona PA 1-814-555-0130", "Horseshoe Curve", "Lev Marchetti (1:1200)"},
    {"370/33", "Meadville PA 1-814-555-0133", "French Creek", "Edna Yoshida"},
    {"370/40", "Erie PA 1-814-555-0140", "Presque Isle Point", "Karl Svoboda"},
    {"370/45", "Wheeling WV 1-304-555-0145", "Ohio Valley Link", "Fay Duchamp (1:2400)"},
    {"370/50", "Morgantown WV 1-304-555-0150", "Mountaineer Mail", "Cy Brennan"},
    {"370/100", "Pittsburgh PA 1-412-555-0199", "Three Rivers Tech", "Ivo Radic"},
    {"370/500", "Pittsburgh PA 1-412-555-0500", "Kovisk Demo BBS...", "Dana Whitfield"},
    {"370/501", "Pittsburgh PA 1-412-555-0501", "Demo Point Two", "Dana Whitfield (1:2400)"},
    {"371/1", "Cleveland OH 1-216-555-0101", "Lake Effect", "Moe Tanaka"},
    {"371/4", "Akron OH 1-216-555-0104", "Rubber City Relay", "June Halvorsen (1:9600)"},
    {"372/1", "Buffalo NY 1-716-555-0101", "Niagara Frontier", "Quinn Adeyemi"},
};

// A nodelist line: the address and a blank from column 1, the place up to column 39, the BBS
// name in columns 40 to 60, a blank in column 61 and the Sysop name from column 62.
std::string NodelistLine(const NodelistEntry& entry) {
  // A longer name would push the Sysop name out of column 62.
  if (entry.bbs_name.size() > 21) throw ToolError("BBS name too long");
  // Address and blank take 9 characters, so the place starts in column 10 and has 29 before the
  // limit of 38. "Connellsville PA 412-555-0121" fills them exactly.
  std::string line = PadRight(std::string(entry.address) + " ", 9);
  line += std::string(entry.place);
  if (line.size() > 38) throw ToolError("nodelist place too long");
  line = PadRight(line, 39);
  line += PadRight(entry.bbs_name, 21);
  line += " ";
  line += entry.sysop;
  return line;
}

std::string NodelistFile() {
  std::vector<std::string> lines = {
      "; NODELIST.BBS of Kovisk Demo BBS, net 370 and neighbours",
      ";",
  };
  for (const NodelistEntry& entry : kNodelist) lines.push_back(NodelistLine(entry));
  return JoinLines(lines);
}

std::string RoutingFile() {
  // The lines differ in form: a lower-case tag (e05/001), a tag after blanks (E06/001), a line
  // without a description (E04/004), a description with its own comma (E03/003) and a tag outside
  // the usual pattern (LOCAL01). The bag list mixes "F", "f" and no flag.
  return JoinLines({
      "; ROUTING.BBS of Kovisk Demo BBS, 370/500",
      "; Echo tags are Egg/nnn: group gg, number nnn. A ';' description is private.",
      "MESSAGE DISTRIBUTION",
      "E00/001 -> 370/5 370/6 370/20 370/777, Network announcements (read only)",
      "E01/001 -> 370/5 370/6 370/20 370/777, General chatter",
      "E01/002 -> 370/5, Sysop talk (moderated)",
      "E01/003 -> 370/6 370/20, Buy_and_Sell",
      "E02/001 -> 370/5 370/6, Programming in C and Pascal",
      "E02/002 -> 370/5, ;Net coordinators only",
      "E02/003 -> 370/6, ;Private test area (local)",
      "E03/001 -> 370/5 370/6 370/777, Ham radio operators",
      "E03/002 -> 370/5, Science_fiction and fantasy",
      "E03/003 -> 370/20, Cooking, recipes and kitchen tips",
      "E04/001 -> 370/5 370/12, Genealogy research",
      "E04/002 -> 370/12, Amateur astronomy and telescope making for beginners",
      "E04/003 -> 370/6, Pets_and_Animals",
      "E04/004 -> 370/5 370/6",
      "e05/001 -> 370/5, Modem and telecom help",
      "E05/002 -> 370/6, Games and gaming (adults)",
      "E05/003 -> 370/5, Weather watch",
      "  E06/001 -> 370/12, Music makers",
      "E06/002 -> 370/5 370/6, Politics and debate",
      "E10/001 -> 370/6, Echomail coordinators' notes",
      "E12/007 -> 370/12, Trains and railroads",
      "E99/001 -> 370/5, Echo statistics (automatic)",
      "E99/002 -> 370/12, Routing test echo",
      "LOCAL01 -> 370/501, Local test messages",
      "END",
      "",
      "BAG CONSOLIDATION",
      "370/005 F",
      "370/006",
      "370/012 F",
      " 370/777 f",
      "",
      "FILE DISTRIBUTION",
      "NODEDIFF -> 370/5 370/6 370/20",
      "GTUTIL -> 370/5",
      "END",
  });
}

// One control record to be written: the node it is for, the echo, and the age in days of its
// recorded day (or no day).
struct ControlEntry {
  int net;
  int node;
  int group;
  int number;
  std::optional<int> age;  // nullopt: the record carries day 9999
};

// No counted day reaches this value. HostDayNumber is highest on 12-31-1999, with 4383 days for
// the years 87 to 98 and 364 more, which makes 4747.
constexpr int kNoDay = 9999;

// Each inner list is one node's records in file order. Apart from 7/1, the echoes named here are
// sent to that same node in RoutingFile, so the two change together.
std::vector<std::vector<ControlEntry>> ControlEntriesByNode() {
  return {
      // 370/5: every rating of the scale, an age above 100, a private and a 99-group echo,
      // and one record without a day.
      {
          {370, 5, 0, 1, 0},
          {370, 5, 1, 1, 1},
          {370, 5, 1, 2, 3},
          {370, 5, 2, 1, 6},
          {370, 5, 2, 2, 9},
          {370, 5, 3, 1, 12},
          {370, 5, 4, 4, std::nullopt},
          {370, 5, 3, 2, 17},
          {370, 5, 4, 1, 30},
          {370, 5, 99, 1, 75},
          {370, 5, 5, 1, 150},
      },
      // 370/6: seven records, all with a day; 7/1 is not distributed here.
      {
          {370, 6, 0, 1, 2},
          {370, 6, 1, 1, 4},
          {370, 6, 1, 3, 5},
          {370, 6, 2, 3, 8},
          {370, 6, 3, 1, 14},
          {370, 6, 5, 2, 21},
          {370, 6, 7, 1, 61},
      },
      // 370/12 never asks; its records must stay out of the others' reports.
      {
          {370, 12, 4, 2, 7},
          {370, 12, 6, 1, 2},
          {370, 12, 99, 2, 40},
      },
      // 370/777, missing from the nodelist.
      {
          {370, 777, 1, 1, 3},
          {370, 777, 3, 1, std::nullopt},
      },
  };
}

// The control file interleaves the nodes' records, as a host that appends them day by day
// would.
std::string ControlFile(int today) {
  std::vector<std::vector<ControlEntry>> by_node = ControlEntriesByNode();
  std::string bytes;
  // Round r takes record r of the nodes that still have one. Round 0 gives 370/5, 370/6, 370/12
  // and 370/777, and from round 2 on 370/777 has run out. A round that adds nothing ends the loop,
  // here after 23 records, or 230 bytes.
  for (size_t round = 0;; ++round) {
    bool any = false;
    for (const std::vector<ControlEntry>& entries : by_node) {
      if (round >= entries.size()) continue;
      any = true;
      const ControlEntry& entry = entries[round];
      // Five values of two bytes each: net, node, group, number and day. LargeControlFile writes
      // the same layout and has to change with this one.
      std::string record(10, '\0');
      PutLowFirst(record, 0, entry.net);
      PutLowFirst(record, 2, entry.node);
      PutLowFirst(record, 4, entry.group);
      PutLowFirst(record, 6, entry.number);
      // The test asks whether there is an age, not whether it is above 0, so an age of 0 gives
      // today. On day 425 an age of 30 is stored as 395.
      PutLowFirst(record, 8, entry.age ? today - *entry.age : kNoDay);
      bytes += record;
    }
    if (!any) break;
  }
  return bytes;
}

struct SampleMessage {
  // Counts from 1. The name of the text file or bundle, and the slot within a bundle, are worked
  // out from this number.
  int number;
  // Goes into byte 0 of the header record. It is 1 on message 5, whose text calls it already
  // deleted, and 0 on the others.
  char lead_byte;
  // The texts are views, so the strings behind them must outlive the message. The small sample
  // points at literals, the large one at strings of the current loop pass.
  std::string_view from;
  std::string_view to;
  std::string_view subject;
  int origin_net;  // 0 with origin_flag 0: a local message
  int origin_node;
  char origin_flag;
  std::string_view text;  // lines separated by "\n"
};

// Messages 3, 7, 10 and 12 are requests with an origin address. Message 5 is one with lead byte 1,
// 14 is one without an origin, and 9 has the request's words in its subject but goes to Dana
// Whitfield. The numbers must rise, because BuildHost takes the last one as the highest.
std::vector<SampleMessage> SampleMessages() {
  // clang-format off
  return {
      {1, 0, "Bruno Keller", "Dana Whitfield", "Net meeting on Friday", 370, 6, 1,
       "Dana,\n\nthe net meeting is on Friday at eight, at the diner in Butler.\n\nBruno"},
      {2, 0, "Dana Whitfield", "All", "New file area online", 0, 0, 0,
       "The new file area for GT utilities is online.\nUploads are welcome."},
      {3, 0, "Alice Brandt", "KOVISK", "ECHOMAIL REPORT", 370, 5, 1,
       "Please send me the echomail status report.\n\nAlice"},
      {4, 0, "Carla Nowak", "Dana Whitfield", "Nodelist update", 370, 20, 1,
       "My number changes next month; the new one is in the weekly diff.\n\nCarla"},
      {5, 1, "Bruno Keller", "KOVISK", "ECHOMAIL REPORT", 370, 6, 1,
       "A request of last week, already deleted."},
      {6, 0, "Henrik Sahl", "Dana Whitfield", "Looking for a modem", 370, 12, 1,
       "Does anybody in the net sell a 2400 baud modem?\n\nHenrik"},
      {7, 0, "Bruno Keller", "KOVISK", "ECHOMAIL REPORT", 370, 6, 1,
       "Echomail report, please.\n\nBruno"},
      {8, 0, "Dana Whitfield", "Bruno Keller", "Re: Net meeting on Friday", 0, 0, 0,
       "I will be there.\n\nDana"},
      {9, 0, "Alice Brandt", "Dana Whitfield", "Re: ECHOMAIL REPORT", 370, 5, 1,
       "Thanks for the last report; E03/002 seems slow here.\n\nAlice"},
      {10, 0, "Carla Nowak", "KOVISK", "ECHOMAIL REPORT", 370, 20, 1,
       "Report please.\n\nCarla"},
      {11, 0, "Dana Whitfield", "All", "Backup schedule", 0, 0, 0,
       "The board goes down for its backup every Sunday at five.\nThank you for your patience."},
      {12, 0, "Greta Olsen", "KOVISK", "Auto-req: ECHOMAIL REPORT", 370, 777, 1,
       "Automatic request from a new node.\n\nGreta"},
      {13, 0, "Alice Brandt", "Dana Whitfield", "Thanks for the feed", 370, 5, 1,
       "The echoes arrive well since the new schedule.\n\nAlice"},
      {14, 0, "Dana Whitfield", "KOVISK", "ECHOMAIL REPORT", 0, 0, 0,
       "A local test message; it carries no requester address."},
  };
  // clang-format on
}

// The text's lines; "\n" separates them.
std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  // Ends through the return once no "\n" is left. "a\n\nb" gives "a", "" and "b", and an empty
  // text gives one empty line.
  for (size_t start = 0;;) {
    size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// A 128-byte header record of MESSAGE.CTL. The fields kovisk uses stand at fixed offsets; the
// from-name and the date text fill places the host uses in its own way.
std::string HeaderRecord(const SampleMessage& message, std::string_view date_text) {
  // The bytes that nothing below fills, 107 to 115 and 118 to 127, stay zero.
  std::string record(128, '\0');
  record[0] = message.lead_byte;
  // The fields follow each other without a gap: the number at 1, three texts of 31 bytes at 3, 34
  // and 65, the date at 96 and the net at 104. ShowHost reads number, to-name and subject from the
  // same offsets.
  PutLowFirst(record, 1, message.number);
  PutField(record, 3, 31, message.from);
  PutField(record, 34, 31, message.to);
  PutField(record, 65, 31, message.subject);
  PutField(record, 96, 8, date_text);
  PutHighFirst(record, 104, message.origin_net);
  record[106] = message.origin_flag;
  PutLowFirst(record, 116, message.origin_node);
  return record;
}

std::string SlotMarker(int slot) {
  // `slot` must be 0 to 9 to give one digit. Slot 4 gives byte 24 and "SOM4", five bytes in all,
  // which is the length MessageText compares.
  return std::string(1, kSlotMarkerByte) + "SOM" + static_cast<char>('0' + slot);
}

// Bundle b keeps the texts of messages (b - 1) * 10 + 1 to b * 10, each after its slot marker
// line. Some markers carry more text on their line, which readers must not mistake for text.
std::string BundleFile(const std::vector<SampleMessage>& messages, int bundle) {
  std::vector<std::string> lines;
  for (const SampleMessage& message : messages) {
    // Taking 1 off before the division keeps the tenth message with the nine before it: message 10
    // gives 9 / 10 + 1 = 1, and message 11 gives 2.
    if ((message.number - 1) / 10 + 1 != bundle) continue;
    int slot = (message.number - 1) % 10;
    std::string marker = SlotMarker(slot);
    // Holds for slots 1, 4 and 7. Message 5 stands in slot 4, so its marker line ends in "SOM4
    // 00005".
    if (slot % 3 == 1) marker += " " + ZeroFill(message.number, 5);
    lines.push_back(marker);
    for (std::string& line : TextLines(message.text)) lines.push_back(std::move(line));
  }
  return JoinLines(lines);
}

// ---------------------------------------------------------------------------------------------
// build

// DIR is removed only when it is a directory that is empty or that this tool made.
void ClearTarget(const fs::path& dir) {
  std::error_code error;
  // Looks at the link itself and not at its target, so a link to a directory is refused below.
  fs::file_status status = fs::symlink_status(dir, error);
  if (!fs::exists(status)) return;
  if (fs::is_symlink(status) || !fs::is_directory(status)) {
    throw ToolError(dir.string() + " is not a directory; not removed");
  }
  // The marker's presence decides, not its text. An empty directory needs no marker.
  if (!fs::is_empty(dir) && !fs::exists(dir / kMarkerFileName)) {
    throw ToolError(dir.string() + " holds files but no " + std::string(kMarkerFileName) +
                    "; it was not made by this tool and is not removed");
  }
  fs::remove_all(dir);
}

void BuildHost(const fs::path& dir, int version, const Date& date) {
  // A refusal throws from here, before anything has been written into the directory.
  ClearTarget(dir);
  fs::create_directories(dir);
  // Written ahead of the other files, so a build that stops halfway leaves a directory that the
  // next run may still clear.
  WriteFile(dir / kMarkerFileName,
            JoinLines({"Sample GT host made by kovisk-sample-host; safe to remove."}));

  const fs::path gt = dir / "GT";
  const fs::path netmail = gt / "NETMAIL";
  const fs::path bodies = netmail / "GTMSGS";

  // DetectVersion reads the gc= line back, which is how show learns whether the texts are single
  // files or bundles.
  WriteFile(gt / "MM" / "MM.CNF", JoinLines({
                                      "; MM.CNF - mail manager of Kovisk Demo BBS",
                                      "mm=C:\\GT\\MM\\",
                                      "gc=" + std::to_string(version),
                                      "log=C:\\GT\\MM\\MM.LOG",
                                      "packer=ARC",
                                  }));
  WriteFile(gt / "GTMDIR.BBS", JoinLines({
                                   "1 C:\\GT\\MSGS\\LOCAL\\ Local messages",
                                   "2 C:\\GT\\MSGS\\SYSOP\\ Sysop only",
                                   "3 ~C:\\GT\\NETMAIL\\ Netmail",
                                   "4 C:\\GT\\MSGS\\CHAT\\ General chatter",
                               }));
  WriteFile(gt / "SCHEDULE.BBS", JoinLines({
                                     "; SCHEDULE.BBS of Kovisk Demo BBS",
                                     "ZONE=1",
                                     "NET=" + std::to_string(kOwnNet),
                                     "POINT=0",
                                     "EVENT=0300 MAIL 60",
                                     "NODE=" + std::to_string(kOwnNode),
                                     "EVENT=0400 EXTERNAL KOVISK",
                                 }));
  WriteFile(gt / "NODELIST.BBS", NodelistFile());
  WriteFile(gt / "ROUTING.BBS", RoutingFile());
  // The days count back from the given date, so the same --date gives the same control file on any
  // day.
  WriteFile(dir / "MAILOUT" / "GCONSOL.CTL", ControlFile(HostDayNumber(date)));

  std::vector<SampleMessage> messages = SampleMessages();
  std::string date_text = DateText(date);
  // Leaves out the century: "05-14-1987" gives "05-14-" and "87", the 8 characters that the
  // header's date field holds.
  std::string short_date = date_text.substr(0, 6) + date_text.substr(8, 2);
  std::string control;
  for (const SampleMessage& message : messages) control += HeaderRecord(message, short_date);
  WriteFile(netmail / "MESSAGE.CTL", control);

  fs::create_directories(bodies);
  if (version == 15) {
    for (const SampleMessage& message : messages) {
      WriteFile(bodies / (ZeroFill(message.number, 5) + ".MSG"),
                JoinLines(TextLines(message.text)));
    }
  } else {
    // Needs a list that is not empty and ends with its highest number. Number 14 gives 13 / 10 + 1
    // = 2 bundles.
    int last_bundle = (messages.back().number - 1) / 10 + 1;
    for (int bundle = 1; bundle <= last_bundle; ++bundle) {
      WriteFile(bodies / (ZeroFill(bundle, 5) + ".MES"), BundleFile(messages, bundle));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// build, large: a host of realistic shape and chosen size, drawn from a seed

struct LargeShape {
  // kUsage repeats these defaults in words, so both change together. They stand for whichever
  // sizes the command line leaves out.
  int nodes = 2000;
  int echoes = 100;
  int control_records = 300;
  int messages = 2000;
  int requests = 100;
  uint64_t seed = 1;
};

// A small generator of its own (splitmix64), so that a seed gives the same host everywhere.
class Draw {
 public:
  explicit Draw(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    // The state moves on by a fixed step, and the mixing works on a copy, so the results do not
    // feed back into it. Unsigned arithmetic wraps on overflow, which the method relies on.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // `n` must be above 0, since Below takes a remainder by it. One draw is used up whatever the
  // answer.
  bool OneIn(int n) { return Below(n) == 0; }
  template <size_t N>
  std::string_view Pick(const std::string_view (&words)[N]) {
    // The list's length comes from its type, which keeps the index inside it. Adding or removing a
    // word therefore changes what a seed picks.
    return words[Below(static_cast<int>(N))];
  }

 private:
  // The whole sequence hangs on this number. The builders hand Draw on by reference, because a
  // copy would give the same values again.
  uint64_t state_;
};

// The longest full name has 15 characters, as in "Wendy Lindqvist", and so stays below the 31 at
// which PutField would throw.
constexpr std::string_view kFirstNames[] = {
    "Ada",  "Alan", "Anna", "Ben",  "Carl", "Cora",  "Dale", "Dana", "Eli",   "Emma",
    "Fay",  "Gus",  "Hal",  "Ida",  "Ivan", "Jo",    "June", "Karl", "Lena",  "Lou",
    "Mae",  "Max",  "Nina", "Noel", "Olga", "Otto",  "Paul", "Rita", "Rosa",  "Sam",
    "Tess", "Tom",  "Uma",  "Vera", "Walt", "Wendy", "Yuri", "Zoe",  "Frank", "Grace"};
constexpr std::string_view kLastNames[] = {
    "Adams",    "Baker",  "Brandt", "Castro",   "Dreyer",    "Evans",   "Fischer", "Garcia",
    "Hollis",   "Imhof",  "Jensen", "Keller",   "Lindqvist", "Morrow",  "Nowak",   "Okafor",
    "Petrakis", "Quinn",  "Radic",  "Sahl",     "Tanaka",    "Ulrich",  "Varga",   "Wendt",
    "Yoshida",  "Zeller", "Moreau", "Kowalski", "Svoboda",   "Duchamp", "Brennan", "Fitch"};
constexpr std::string_view kPlaces[] = {
    "Pittsburgh PA", "Cleveland OH", "Buffalo NY", "Erie PA",      "Akron OH",
    "Toledo OH",     "Dayton OH",    "Albany NY",  "Trenton NJ",   "Newark NJ",
    "Wheeling WV",   "Butler PA",    "Reading PA", "Scranton PA",  "Columbus OH",
    "Syracuse NY",   "Dover DE",     "Camden NJ",  "Lancaster PA", "Youngstown OH"};
constexpr std::string_view kBoardWords[] = {
    "Iron",   "River", "Castle", "Eagle",   "Summit", "Harbor", "Prairie", "Silver",
    "Night",  "Comet", "Pixel",  "Modem",   "Byte",   "Lake",   "Valley",  "Forest",
    "Copper", "Star",  "Echo",   "Gateway", "Beacon", "Tower",  "Orchard", "Canyon"};
constexpr std::string_view kBoardKinds[] = {"BBS",   "Board", "Online",   "Link",    "Node",
                                            "Forum", "Net",   "Exchange", "Station", "Post"};
constexpr std::string_view kBauds[] = {" (1:1200)", " (1:2400)", " (1:9600)"};
constexpr std::string_view kTopics[] = {
    "General chatter",      "Programming in C",       "Pascal and Modula",   "Ham radio",
    "Science fiction",      "Cooking and recipes",    "Genealogy",           "Astronomy",
    "Pets and animals",     "Modem and telecom help", "Games and gaming",    "Politics and debate",
    "Trains and railroads", "Music makers",           "Weather watch",       "Buy and sell",
    "Sysop talk",           "Net announcements",      "Fishing and hunting", "Home repair"};
// A sentence must not hold "\n", because LargeText joins its lines with it and TextLines splits
// there again.
constexpr std::string_view kSentences[] = {
    "The net meeting is moved to Thursday evening this month.",
    "Has anybody got the new nodelist diff working with the old compiler?",
    "Thanks for the feed; the echoes arrive well since the new schedule.",
    "My board will be down on Sunday morning for a new hard disk.",
    "Please check the routing of the programming echo, it arrives twice.",
    "I found a used 9600 baud modem at the swap meet for a fair price.",
    "The mail event runs at three now, one hour earlier than before.",
    "Could you send me the list of echoes you carry for our net?",
    "Our node number changes next month; the new one is in the diff.",
    "The file area has the latest GT utilities, uploads are welcome.",
    "Regards to everybody at the last meeting, it was a fine evening.",
    "See you on the echo,"};

std::string LargeAddress(int net, int node, bool zero_filled) {
  // 105 and 3 give "105/003" here and "105/3" in the plain form.
  if (zero_filled) return ZeroFill(net, 3) + "/" + ZeroFill(node, 3);
  return std::to_string(net) + "/" + std::to_string(node);
}

struct LargeNode {
  int net;
  int node;
};

// The nodes of the nodelist: nets from 100 up, each of a coordinator 0 and up to 250 nodes,
// the own node 370/500 among them.
std::vector<LargeNode> LargeNodes(const LargeShape& shape, Draw& draw) {
  std::vector<LargeNode> nodes;
  int net = 100;
  // Nets are filled one after another, and the inner loop may stop partway through the last, so
  // the list has exactly the asked size when this loop ends.
  while (static_cast<int>(nodes.size()) < shape.nodes) {
    int size = 20 + draw.Below(230);
    int number = 0;
    for (int i = 0; i < size && static_cast<int>(nodes.size()) < shape.nodes; ++i) {
      nodes.push_back({net, number});
      // About three times in four the next number follows directly; otherwise the step is 1 to 5,
      // which leaves gaps. It is at least 1, so no number comes twice in a net.
      number += 1 + (draw.OneIn(4) ? draw.Below(5) : 0);
    }
    net += 1 + draw.Below(3);
  }
  bool own_listed = false;
  for (const LargeNode& node : nodes) own_listed |= node.net == kOwnNet && node.node == kOwnNode;
  // Goes to the end of the list, whatever nets stand before it, and makes the list one longer than
  // asked.
  if (!own_listed) nodes.push_back({kOwnNet, kOwnNode});
  return nodes;
}

std::string LargeNodelistFile(const std::vector<LargeNode>& nodes, Draw& draw) {
  std::string bytes = JoinLines({"; NODELIST.BBS of Kovisk Demo BBS, the whole zone", ";"});
  // No net is negative, so the first node opens a net heading.
  int net_shown = -1;
  for (const LargeNode& node : nodes) {
    if (node.net != net_shown) {
      bytes += "; Net " + std::to_string(node.net) + std::string(kLineEnd);
      net_shown = node.net;
    }
    std::string bbs;
    if (node.net == kOwnNet && node.node == kOwnNode) {
      bbs = "Kovisk Demo BBS...";
    } else {
      bbs = std::string(draw.Pick(kBoardWords)) + " " + std::string(draw.Pick(kBoardWords)) + " " +
            std::string(draw.Pick(kBoardKinds));
      // Three drawn words can be too long: "Prairie Prairie Exchange" has 24 characters. The cut
      // keeps the Sysop name in its column.
      if (bbs.size() > 21) bbs.resize(21);
      while (!bbs.empty() && bbs.back() == ' ') bbs.pop_back();
    }
    std::string sysop =
        std::string(draw.Pick(kFirstNames)) + " " + std::string(draw.Pick(kLastNames));
    if (draw.OneIn(3)) sysop += draw.Pick(kBauds);
    std::string place = std::string(draw.Pick(kPlaces)) + " 1-" +
                        std::to_string(200 + draw.Below(800)) + "-555-" +
                        ZeroFill(draw.Below(10000), 4);
    // Most nodelists write the plain form; a few nets' lines come zero-filled.
    std::string address = LargeAddress(node.net, node.node, node.net % 7 == 0);
    // The columns are those of NodelistLine, but an address and place that run too long are cut to
    // 38 characters here instead of raising an error.
    std::string line = PadRight(address + " ", 9) + place;
    line = PadRight(line.substr(0, 38), 39) + PadRight(bbs, 21) + " " + sysop;
    bytes += line;
    bytes += kLineEnd;
  }
  return bytes;
}

struct LargeEcho {
  int group;
  int number;
};

std::string LargeRoutingFile(const std::vector<LargeEcho>& echoes,
                             const std::vector<LargeNode>& requesters,
                             const std::vector<LargeNode>& nodes, Draw& draw) {
  std::vector<std::string> lines = {"; ROUTING.BBS of Kovisk Demo BBS, 370/500",
                                    "MESSAGE DISTRIBUTION"};
  for (const LargeEcho& echo : echoes) {
    std::string line = "E" + ZeroFill(echo.group, 2) + "/" + ZeroFill(echo.number, 3) + " ->";
    // Gives 2 to 11 targets. They are drawn one by one, so a node can stand twice in a line.
    int fanout = 2 + draw.Below(10);
    for (int i = 0; i < fanout; ++i) {
      // About half the targets come from the requesters, which would seldom turn up if all were
      // drawn from a long nodelist.
      const std::vector<LargeNode>& pool = draw.OneIn(2) ? requesters : nodes;
      const LargeNode& node = pool[static_cast<size_t>(draw.Below(static_cast<int>(pool.size())))];
      line += " " + LargeAddress(node.net, node.node, false);
    }
    line += ", ";
    if (draw.OneIn(15)) line += ";";
    line += std::string(draw.Pick(kTopics));
    if (draw.OneIn(3)) line += " (" + std::string(draw.Pick(kPlaces)) + ")";
    lines.push_back(line);
  }
  lines.push_back("END");
  lines.push_back("");
  lines.push_back("BAG CONSOLIDATION");
  for (const LargeNode& node : requesters) {
    if (!draw.OneIn(3)) continue;
    lines.push_back(LargeAddress(node.net, node.node, true) + (draw.OneIn(2) ? " F" : ""));
  }
  lines.push_back("");
  lines.push_back("FILE DISTRIBUTION");
  lines.push_back("NODEDIFF -> 370/5 370/6 370/20");
  lines.push_back("END");
  return JoinLines(lines);
}

std::string LargeControlFile(const LargeShape& shape, const std::vector<LargeEcho>& echoes,
                             const std::vector<LargeNode>& requesters, int today, Draw& draw) {
  std::string bytes;
  for (int i = 0; i < shape.control_records; ++i) {
    // Node and echo are drawn apart from each other and from the routing file. A record may name
    // an echo its node is not sent, and a pair may come up again.
    const LargeNode& node =
        requesters[static_cast<size_t>(draw.Below(static_cast<int>(requesters.size())))];
    const LargeEcho& echo =
        echoes[static_cast<size_t>(draw.Below(static_cast<int>(echoes.size())))];
    std::string record(10, '\0');
    PutLowFirst(record, 0, node.net);
    PutLowFirst(record, 2, node.node);
    PutLowFirst(record, 4, echo.group);
    PutLowFirst(record, 6, echo.number);
    // About one record in twelve has no day, and the others are 0 to 199 days old. The age is
    // drawn only when it is needed.
    PutLowFirst(record, 8, draw.OneIn(12) ? kNoDay : today - draw.Below(200));
    bytes += record;
  }
  return bytes;
}

std::string LargeText(Draw& draw) {
  std::vector<std::string> lines = {std::string(draw.Pick(kFirstNames)) + ",", ""};
  // 3 to 12 sentences; with the greeting, the closing name and two empty lines the text has 7 to
  // 16 lines.
  int count = 3 + draw.Below(10);
  for (int i = 0; i < count; ++i) lines.emplace_back(draw.Pick(kSentences));
  lines.emplace_back("");
  lines.emplace_back(draw.Pick(kFirstNames));
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The break goes between lines and not after the last, so TextLines gives back the same lines
    // without an empty one at the end.
    if (i > 0) text += "\n";
    text += lines[i];
  }
  return text;
}

void BuildLargeHost(const fs::path& dir, int version, const Date& date, const LargeShape& shape) {
  // This one generator serves the node lists, the files and the messages in turn. A draw added,
  // dropped or moved changes what the same seed gives from there on.
  Draw draw(shape.seed);
  const std::vector<LargeNode> nodes = LargeNodes(shape, draw);
  // Requesters are drawn from the nodelist, with a few that are not listed.
  std::vector<LargeNode> requesters;
  // At least 1 even with --requests 0, because later draws take a remainder by the size of this
  // list.
  int requester_count = std::max(1, std::min(shape.requests, static_cast<int>(nodes.size())));
  for (int i = 0; i < requester_count; ++i) {
    if (draw.OneIn(40)) {
      // Net 999 lies beyond a nodelist of the default size: 2000 nodes fill at most 100 nets, and
      // with steps of at most 3 from 100 the highest is 397.
      requesters.push_back({999, 1 + draw.Below(900)});
    } else {
      requesters.push_back(nodes[static_cast<size_t>(draw.Below(static_cast<int>(nodes.size())))]);
    }
  }
  std::vector<LargeEcho> echoes;
  // Twenty echoes to a group: 0 gives 0/1, 19 gives 0/20 and 20 gives 1/1. The 2000 echoes that
  // Run allows end at 99/20, the last group that fits two digits.
  for (int i = 0; i < shape.echoes; ++i) echoes.push_back({i / 20, i % 20 + 1});

  ClearTarget(dir);
  fs::create_directories(dir);
  WriteFile(dir / kMarkerFileName,
            JoinLines({"Sample GT host made by kovisk-sample-host; safe to remove."}));
  const fs::path gt = dir / "GT";
  const fs::path netmail = gt / "NETMAIL";
  const fs::path bodies = netmail / "GTMSGS";
  WriteFile(gt / "MM" / "MM.CNF",
            JoinLines({"; MM.CNF - mail manager of Kovisk Demo BBS", "mm=C:\\GT\\MM\\",
                       "gc=" + std::to_string(version), "log=C:\\GT\\MM\\MM.LOG"}));
  WriteFile(gt / "GTMDIR.BBS",
            JoinLines({"1 C:\\GT\\MSGS\\LOCAL\\ Local messages", "3 ~C:\\GT\\NETMAIL\\ Netmail"}));
  WriteFile(gt / "SCHEDULE.BBS",
            JoinLines({"ZONE=1", "NET=" + std::to_string(kOwnNet),
                       "NODE=" + std::to_string(kOwnNode), "EVENT=0400 EXTERNAL KOVISK"}));
  WriteFile(gt / "NODELIST.BBS", LargeNodelistFile(nodes, draw));
  WriteFile(gt / "ROUTING.BBS", LargeRoutingFile(echoes, requesters, nodes, draw));
  WriteFile(dir / "MAILOUT" / "GCONSOL.CTL",
            LargeControlFile(shape, echoes, requesters, HostDayNumber(date), draw));

  // The requests stand at spread-out message numbers, the other messages are plain netmail.
  std::vector<bool> is_request(static_cast<size_t>(shape.messages), false);
  // A place already taken is drawn again and not counted. The loop can end because Run refuses
  // more requests than messages.
  for (int placed = 0; placed < shape.requests;) {
    size_t at = static_cast<size_t>(draw.Below(shape.messages));
    if (is_request[at]) continue;
    is_request[at] = true;
    ++placed;
  }
  std::string date_text = DateText(date);
  std::string short_date = date_text.substr(0, 6) + date_text.substr(8, 2);
  std::string control;
  std::vector<std::string> bundle_lines;
  fs::create_directories(bodies);
  for (int number = 1; number <= shape.messages; ++number) {
    const std::string text = LargeText(draw);
    const std::string from =
        std::string(draw.Pick(kFirstNames)) + " " + std::string(draw.Pick(kLastNames));
    const LargeNode& origin =
        requesters[static_cast<size_t>(draw.Below(static_cast<int>(requesters.size())))];
    std::string subject = "Re: " + std::string(draw.Pick(kTopics));
    if (subject.size() > 31) subject.resize(31);
    // The message only views `from`, `subject` and `text`, which live until the end of this pass.
    // HeaderRecord copies their bytes before that.
    SampleMessage message{number,      0, from, "Dana Whitfield", subject, origin.net,
                          origin.node, 1, text};
    // The replacement comes after the draws, so a request uses up the same kinds of draws as
    // another message. Places count from 0 and message numbers from 1.
    if (is_request[static_cast<size_t>(number - 1)]) {
      message.to = "KOVISK";
      message.subject = "ECHOMAIL REPORT";
    }
    control += HeaderRecord(message, short_date);
    if (version == 15) {
      WriteFile(bodies / (ZeroFill(number, 5) + ".MSG"), JoinLines(TextLines(text)));
      continue;
    }
    bundle_lines.push_back(SlotMarker((number - 1) % 10));
    for (std::string& line : TextLines(text)) bundle_lines.push_back(std::move(line));
    // A bundle is written after its tenth message or after the last one: 23 messages give
    // 00001.MES to 00003.MES, the third with three texts.
    if (number % 10 == 0 || number == shape.messages) {
      WriteFile(bodies / (ZeroFill((number - 1) / 10 + 1, 5) + ".MES"), JoinLines(bundle_lines));
      bundle_lines.clear();
    }
  }
  WriteFile(netmail / "MESSAGE.CTL", control);
}

// ---------------------------------------------------------------------------------------------
// show

// The file of a DOS path below `dir` ("GT/MM/MM.CNF"), each name found whatever its letter
// case, as kovisk finds them: the name as written when it is there, else the first entry of
// its directory, in byte order, that matches it ignoring case.
fs::path Found(const fs::path& dir, const fs::path& relative) {
  fs::path found = dir;
  for (const fs::path& part : relative) {
    fs::path exact = found / part;
    if (fs::exists(exact)) {
      found = exact;
      continue;
    }
    // Folds the ASCII letters only; other bytes have to match exactly.
    const auto lower = [](std::string text) {
      for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      return text;
    };
    std::vector<std::string> matches;
    if (fs::is_directory(found)) {
      for (const auto& entry : fs::directory_iterator(found)) {
        const std::string name = entry.path().filename().string();
        if (lower(name) == lower(part.string())) matches.push_back(name);
      }
    }
    // A directory is listed in no fixed order, so sorting makes the choice repeatable: of "Gt" and
    // "gT", "Gt" is taken.
    std::sort(matches.begin(), matches.end());
    // Without a match the name as written goes into the path, so a later read error shows the file
    // that was wanted.
    found = matches.empty() ? exact : found / matches.front();
  }
  return found;
}

int DetectVersion(const fs::path& dir) {
  for (const std::string& line : SplitHostLines(ReadFile(Found(dir, "GT/MM/MM.CNF")))) {
    if (line.size() < 3) continue;
    std::string head = line.substr(0, 3);
    // Looks at the first three characters only, so a line that starts with a blank or ";" does not
    // count. The first line that fits decides.
    if ((head[0] == 'g' || head[0] == 'G') && (head[1] == 'c' || head[1] == 'C') &&
        head[2] == '=') {
      // Takes at most two characters. A bare "gc=" gives an empty version and ends in the error
      // below.
      std::string version = line.substr(3, 2);
      if (version == "15") return 15;
      if (version == "16") return 16;
      throw ToolError("MM.CNF names version " + version + ", neither 15 nor 16");
    }
  }
  throw ToolError("MM.CNF has no gc= line");
}

bool IsSlotMarker(std::string_view line) {
  // The length is tested first, so indexes 0 to 4 exist. More text after the digit is allowed, as
  // BundleFile adds it to some markers.
  return line.size() >= 5 && line[0] == kSlotMarkerByte && line.substr(1, 3) == "SOM" &&
         line[4] >= '0' && line[4] <= '9';
}

// The lines of one message's text: the whole .MSG file, or in a bundle the lines after the
// message's slot marker up to the next marker line.
std::vector<std::string> MessageText(const fs::path& bodies, int version, int number) {
  if (version == 15) {
    return SplitHostLines(ReadFile(Found(bodies, ZeroFill(number, 5) + ".MSG")));
  }
  // Message 12 gives 11 / 10 + 1 = 2, so 00002.MES is read and slot 1 is looked for.
  std::vector<std::string> lines =
      SplitHostLines(ReadFile(Found(bodies, ZeroFill((number - 1) / 10 + 1, 5) + ".MES")));
  std::string marker = SlotMarker((number - 1) % 10);
  std::vector<std::string> text;
  bool inside = false;
  for (const std::string& line : lines) {
    // The order of these tests matters. The next marker ends the text before it could be added,
    // and `inside` turns true after the push, so the message's own marker line stays out.
    if (inside && IsSlotMarker(line)) break;
    if (inside) text.push_back(line);
    if (!inside && line.compare(0, 5, marker) == 0) inside = true;
  }
  // A marker with no lines after it gives an empty text; a missing marker is an error.
  if (!inside) throw ToolError("bundle has no slot marker for message " + std::to_string(number));
  return text;
}

// A field filled to its last byte has no zero; find then gives npos, and substr returns the whole
// field.
std::string_view UpToZero(std::string_view field) { return field.substr(0, field.find('\0')); }

std::string_view WithoutTrailingZerosAndBlanks(std::string_view field) {
  // The length 2 is needed, because the literal alone would end at its leading zero byte and name
  // no characters at all.
  size_t end = field.find_last_not_of(std::string_view("\0 ", 2));
  return end == std::string_view::npos ? std::string_view() : field.substr(0, end + 1);
}

void ShowHost(const fs::path& dir) {
  // Comes first, so a directory without a usable MM.CNF fails before anything is printed.
  int version = DetectVersion(dir);
  const fs::path netmail = Found(dir, "GT/NETMAIL");
  std::string control = ReadFile(Found(netmail, "MESSAGE.CTL"));
  bool first = true;
  // An incomplete record at the end is left out. `control` must stay alive and unchanged in this
  // loop, since the record and its fields are views into it.
  for (size_t offset = 0; offset + 128 <= control.size(); offset += 128) {
    std::string_view record = std::string_view(control).substr(offset, 128);
    std::string_view subject = record.substr(65, 31);
    // The words may stand anywhere in the field, so a prefix such as "Re: " does no harm, but
    // their letter case has to match.
    if (subject.find(kReplySubjectWords) == std::string_view::npos) continue;
    int number = GetLowFirst(record, 1);
    if (!first) std::cout << std::string(78, '-') << "\n";
    first = false;
    std::cout << "Msg #" << number << "\n";
    std::cout << "To: " << UpToZero(record.substr(34, 31)) << "\n";
    std::cout << "Subject: " << WithoutTrailingZerosAndBlanks(subject) << "\n";
    std::cout << "\n";
    for (const std::string& line : MessageText(Found(netmail, "GTMSGS"), version, number)) {
      std::cout << line << "\n";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Command line

constexpr std::string_view kUsage =
    "usage: kovisk-sample-host build DIR [--host-version 15|16] [--date MM-DD-YYYY]\n"
    "                          [--nodes N] [--echoes N] [--control-records N]\n"
    "                          [--messages N] [--requests N] [--seed N]\n"
    "       kovisk-sample-host show DIR\n"
    "       kovisk-sample-host --help | --version\n"
    "\n"
    "build  lays out a fresh sample GT host under DIR, which stands for drive C:\n"
    "       (run kovisk with KOVISK_DRIVE_C=DIR GTPATH=C:\\GT from DIR). DIR is removed\n"
    "       first, but only when it is empty or was made by this tool. Version 16 is the\n"
    "       default; the control file's days count back from --date (default: today).\n"
    "       Any of --nodes, --echoes, --control-records, --messages, --requests or\n"
    "       --seed lays out a large host of that size instead, the same for the same\n"
    "       options (defaults 2000, 100, 300, 2000, 100 and 1).\n"
    "       (--version 15|16 after build DIR is the same as --host-version.)\n"
    "show   prints the messages in DIR that kovisk has answered, its names found in\n"
    "       any letter case, as kovisk finds them.\n";

constexpr std::string_view kVersion =
    "kovisk-sample-host " KOVISK_VERSION "\n"
    "Copyright (C) 2026 kovisk developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

int UsageError(std::string_view message) {
  // The error stream leaves standard output empty. Exit code 2 marks a wrong command line, apart
  // from the 1 that main returns for a run that failed.
  std::cerr << "kovisk-sample-host: " << message << "\n" << kUsage;
  return 2;
}

int Run(const std::vector<std::string>& args) {
  // Help and the tool's version are recognized only as the single argument. After build DIR,
  // --version sets the host version instead.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << kVersion;
    return 0;
  }
  if (args.size() < 2) return UsageError("missing command or DIR");
  const std::string& command = args[0];
  fs::path dir = args[1];
  if (command == "show") {
    if (args.size() != 2) return UsageError("show takes only DIR");
    ShowHost(dir);
    return 0;
  }
  if (command != "build") return UsageError("unknown command " + command);

  int version = 16;
  std::optional<Date> date;
  // Stays empty until --seed or a size option appears, and is then filled with the defaults.
  // Having a value is what selects the large host, even if that value equals a default.
  std::optional<LargeShape> large;
  // The size options, each with its place in the shape and its smallest value.
  const std::pair<std::string_view, int LargeShape::*> kSizes[] = {
      {"--nodes", &LargeShape::nodes},
      {"--echoes", &LargeShape::echoes},
      {"--control-records", &LargeShape::control_records},
      {"--messages", &LargeShape::messages},
      {"--requests", &LargeShape::requests}};
  // Options and values come in pairs. When an option is repeated, the later value wins.
  for (size_t i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return UsageError(args[i] + " needs a value");
    const std::string& value = args[i + 1];
    // --version is the name the host version had, kept for scripts that use it.
    if (args[i] == "--host-version" || args[i] == "--version") {
      if (value != "15" && value != "16") return UsageError(args[i] + " is 15 or 16");
      version = std::stoi(value);
    } else if (args[i] == "--date") {
      date = ParseDate(value);
      if (!date) return UsageError("--date wants a real date as MM-DD-YYYY");
    } else if (args[i] == "--seed") {
      // The limit of 19 digits keeps std::stoull in range, as 9999999999999999999 still fits in 64
      // bits.
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
          value.size() > 19) {
        return UsageError("--seed wants a number");
      }
      if (!large) large.emplace();
      large->seed = std::stoull(value);
    } else {
      // The pointer to a member lets one check and one assignment serve all five sizes. It stays
      // null for a name that is not in the table.
      int LargeShape::*field = nullptr;
      for (const auto& [name, member] : kSizes) {
        if (args[i] == name) field = member;
      }
      if (field == nullptr) return UsageError("unknown option " + args[i]);
      // The digit test lets no sign through and six digits fit in an int, so std::stoi cannot
      // throw.
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
          value.size() > 6) {
        return UsageError(args[i] + " wants a number from 0 to 999999");
      }
      if (!large) large.emplace();
      (*large).*field = std::stoi(value);
    }
  }
  if (large) {
    // Tested after the loop, so the order of the options does not matter. Nodes and echoes are
    // drawn from and must not be empty. A message number above 32767 would read back as negative
    // from its signed 16-bit field.
    if (large->nodes < 1 || large->echoes < 1 || large->echoes > 2000 || large->messages > 32767) {
      return UsageError(
          "a large host has 1 or more nodes, 1 to 2000 echoes, 32767 messages at most");
    }
    // --messages 50 alone fails here, because the requests stay at their default of 100.
    if (large->requests > large->messages) return UsageError("more requests than messages");
    BuildLargeHost(dir, version, date ? *date : Today(), *large);
    return 0;
  }
  BuildHost(dir, version, date ? *date : Today());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Both kinds of failure end in exit code 1: the tool's own errors, and those the filesystem
  // library throws, for example when a directory cannot be made or removed.
  try {
    return Run(args);
  } catch (const ToolError& error) {
    std::cerr << "kovisk-sample-host: " << error.what() << "\n";
  } catch (const fs::filesystem_error& error) {
    std::cerr << "kovisk-sample-host: " << error.what() << "\n";
  }
  return 1;
}
