#include "host/nodelist.h"

#include <gtest/gtest.h>

#include <random>

#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::host {
namespace {

constexpr std::string_view kHome = "C:\\GT\\";
constexpr std::string_view kPath = "C:\\GT\\NODELIST.BBS";

using test_support::NodelistLine;

NodelistEntry Lookup(const std::string& nodelist, std::string_view address) {
  test_support::MemoryFileSystem fs;
  fs.AddFile(kPath, nodelist);
  return LookupNodelist(fs, kHome, address);
}

TEST(NodelistTest, TakesBbsAndSysopFields) {
  std::string nodelist = NodelistLine("370/5", "Alpha BBS", "Ann Smith") + "\r\n" +
                         NodelistLine("370/6", "Beta Board", "Bob Jones (1:2400)") + "\r\n" +
                         NodelistLine("370/7", "Gamma", "Carl (x)") + "\r\n" +
                         NodelistLine("370/8", "Delta", "Dee (1:2400)  ") + "\r\n";
  struct Case {
    const char* address;
    const char* bbs;
    const char* sysop;
  } cases[] = {
      {"370/5", "Alpha BBS", "Ann Smith"},
      {"370/6", "Beta Board", "Bob Jones"},
      {"370/7", "Gamma", "Carl (x)"},      // shorter than the suffix: kept whole
      {"370/8", "Delta", "Dee (1:2400)"},  // ")" followed by blanks keeps the suffix
  };
  for (const Case& c : cases) {
    NodelistEntry entry = Lookup(nodelist, c.address);
    EXPECT_EQ(entry.bbs_name, c.bbs) << c.address;
    EXPECT_EQ(entry.sysop_name, c.sysop) << c.address;
  }
}

TEST(NodelistTest, ShortLinesGiveEmptyFields) {
  std::string nodelist = "370/5 short\r\n" + NodelistLine("370/6", "Only BBS", "") + "\r\n";
  EXPECT_EQ(Lookup(nodelist, "370/5").bbs_name, "");
  EXPECT_EQ(Lookup(nodelist, "370/5").sysop_name, "");
  EXPECT_EQ(Lookup(nodelist, "370/6").bbs_name, "Only BBS");
  EXPECT_EQ(Lookup(nodelist, "370/6").sysop_name, "");
}

TEST(NodelistTest, NoMatchAfterADigit) {
  std::string nodelist = NodelistLine("1370/12", "Wrong", "Wrong One") + "\r\n" +
                         NodelistLine("370/12", "Right", "Right One") + "\r\n";
  EXPECT_EQ(Lookup(nodelist, "370/12").sysop_name, "Right One");
}

TEST(NodelistTest, MatchesAnywhereAfterANonDigit) {
  // The first occurrence in file order wins, also inside another line; the fields count from
  // the key.
  std::string nodelist = "x" + NodelistLine("370/12", "First", "Found Early") + "\r\n" +
                         NodelistLine("370/12", "Second", "Found Late") + "\r\n";
  EXPECT_EQ(Lookup(nodelist, "370/12").bbs_name, "First");
}

TEST(NodelistTest, MissingNodeOrNodelistGivesSysop) {
  NodelistEntry missing = Lookup(NodelistLine("370/5", "Alpha", "Ann") + "\r\n", "370/9");
  EXPECT_EQ(missing.bbs_name, "");
  EXPECT_EQ(missing.sysop_name, "Sysop");
  EXPECT_EQ(Lookup("", "370/9").sysop_name, "Sysop");

  test_support::MemoryFileSystem fs;
  fs.AddDirectory(kHome);
  EXPECT_EQ(LookupNodelist(fs, kHome, "370/9").sysop_name, "Sysop");
  EXPECT_FALSE(fs.Exists(kPath));
}

TEST(NodelistTest, TriesTheOtherAddressForm) {
  std::string nodelist = NodelistLine("12/5", "Plain", "Plain Sysop") + "\r\n" +
                         NodelistLine("013/006", "Filled", "Filled Sysop") + "\r\n" +
                         NodelistLine("370/500", "Own", "Own Sysop") + "\r\n";
  EXPECT_EQ(Lookup(nodelist, "012/005").sysop_name, "Plain Sysop");
  EXPECT_EQ(Lookup(nodelist, "13/6").sysop_name, "Filled Sysop");
  EXPECT_EQ(Lookup(nodelist, "370/500").sysop_name, "Own Sysop");
  // Neither zero-filled nor plain: the zero-filled form is tried, which is not listed.
  EXPECT_EQ(Lookup(nodelist, "0012/5").sysop_name, "Sysop");
}

TEST(NodelistTest, FindsKeysAtEveryPositionAroundChunkBoundaries) {
  // Keys that straddle the reader's internal chunks and the old 10,000-byte blocks alike.
  std::vector<size_t> starts;
  for (size_t start = 9920; start <= 10005; ++start) starts.push_back(start);
  for (size_t start : {65530, 65533, 65536, 65537}) starts.push_back(start);
  for (size_t start : starts) {
    std::string nodelist(start, 'x');
    nodelist[start - 2] = '\r';
    nodelist[start - 1] = '\n';
    nodelist +=
        NodelistLine("370/12", "Boundary BBS", "Bea Boundary") + "\r\n" + std::string(500, 'y');
    NodelistEntry entry = Lookup(nodelist, "370/12");
    EXPECT_EQ(entry.bbs_name, "Boundary BBS") << start;
    EXPECT_EQ(entry.sysop_name, "Bea Boundary") << start;
  }
}

TEST(NodelistTest, LineEndsAtCarriageReturnOrEndOfFile) {
  // Lone LFs are text; zero bytes and ESC stay in the fields as bytes.
  std::string nodelist = NodelistLine("370/5",
                                      "Esc\x1b"
                                      "Name",
                                      std::string("Zero\0Name", 9)) +
                         "\nnext";
  NodelistEntry entry = Lookup(nodelist, "370/5");
  EXPECT_EQ(entry.bbs_name, "Esc\x1bName");
  EXPECT_EQ(entry.sysop_name, std::string("Zero\0Name\nnext", 14));
}

// The run-wide nodelist gives what the stream search gives, for every address asked.
void ExpectSameAsStreamSearch(const std::string& nodelist,
                              const std::vector<std::string>& addresses, const std::string& label) {
  test_support::MemoryFileSystem fs;
  fs.AddFile(kPath, nodelist);
  Nodelist indexed(fs, kHome);
  for (int round = 0; round < 2; ++round) {  // the second round is answered from memory
    for (const std::string& address : addresses) {
      NodelistEntry expected = LookupNodelist(fs, kHome, address);
      NodelistEntry got = indexed.Lookup(address);
      EXPECT_EQ(got.bbs_name, expected.bbs_name) << label << ": " << address;
      EXPECT_EQ(got.sysop_name, expected.sysop_name) << label << ": " << address;
    }
  }
}

TEST(NodelistIndexTest, GivesTheStreamSearchLineInTrickyCases) {
  const std::string own = NodelistLine("370/12", "Own BBS", "Own Sysop");
  struct Case {
    const char* label;
    std::string nodelist;
  } cases[] = {
      {"split at the block boundary",
       std::string(9997, 'x') + "\r\n" + own + "\r\n" + std::string(20000, 'y')},
      {"split at the chunk boundary", std::string(65533, 'x') + "\r" + own + "\r\n"},
      {"after a digit", NodelistLine("1370/12", "Wrong", "Wrong") + "\r\n" + own + "\r\n"},
      {"after a digit only", NodelistLine("1370/12", "Wrong", "Wrong") + "\r\n"},
      {"other form", NodelistLine("12/5", "Plain", "Plain Sysop") + "\r\n" +
                         NodelistLine("013/006", "Filled", "Filled Sysop") + "\r\n"},
      {"first occurrence", "x" + NodelistLine("370/12", "First", "Early") + "\r\n" + own},
      {"inside a longer address", "1/370/12 in the middle\r\n" + own + "\r\n"},
      {"slash run", "370/12/5 x\r\n5/370/12 y\r\n"},
      {"end of file without CR", "\r\n" + own},
      {"key at the very end", "x 370/12 "},
      {"no blank after the key", "370/12\r\n370/12x\r\n370/120 z\r\n"},
      {"zero bytes and LF", std::string("\0"
                                        "370/12 a\nb\0c\r",
                                        15)},
      {"doubled separators", "370//12 a\r370/ 12 b\r 370/12 c\r"},
      {"file start", own},
      {"a line longer than a read", "370/12 " + std::string(1500, 'b') + "\r\n"},
      {"carriage return just past a read", "370/12 " + std::string(505, 'b') + "\r\n"},
      {"carriage return as a read's last byte", "370/12 " + std::string(504, 'b') + "\r\n"},
      {"empty", ""},
  };
  const std::vector<std::string> addresses = {
      "370/12",  "370/012", "12/5",  "012/005", "13/6", "013/006", "1/370", "5/370",
      "370/120", "0370/12", "370/1", "70/12",   "x/1",  "370/",    "",      "12/5/1"};
  for (const Case& c : cases) ExpectSameAsStreamSearch(c.nodelist, addresses, c.label);
}

TEST(NodelistIndexTest, GivesTheStreamSearchLineInRandomNodelists) {
  std::mt19937 random(20240305);
  const std::string alphabet = "0123456789/ \r\nxA)(";
  for (int round = 0; round < 40; ++round) {
    std::string nodelist;
    size_t length = random() % 3000;
    while (nodelist.size() < length) {
      if (random() % 4 == 0) {
        nodelist += std::to_string(random() % 20) + "/" + std::to_string(random() % 20) + " ";
      } else {
        nodelist += alphabet[random() % alphabet.size()];
      }
    }
    std::vector<std::string> addresses;
    for (int i = 0; i < 30; ++i) {
      char address[16];
      std::snprintf(address, sizeof address, random() % 2 ? "%u/%u" : "%03u/%03u",
                    static_cast<unsigned>(random() % 20), static_cast<unsigned>(random() % 20));
      addresses.push_back(address);
    }
    ExpectSameAsStreamSearch(nodelist, addresses, "round " + std::to_string(round));
  }
}

TEST(NodelistIndexTest, ReadsNothingBeforeTheFirstLookupAndKeepsAMissingFileMissing) {
  test_support::MemoryFileSystem fs;
  fs.AddDirectory(kHome);
  Nodelist nodelist(fs, kHome);
  fs.AddFile(kPath, NodelistLine("370/5", "Late", "Late Sysop"));  // there before the lookup
  EXPECT_EQ(nodelist.Lookup("370/5").sysop_name, "Late Sysop");

  test_support::MemoryFileSystem empty;
  empty.AddDirectory(kHome);
  Nodelist missing(empty, kHome);
  EXPECT_EQ(missing.Lookup("370/5").sysop_name, "Sysop");
  EXPECT_FALSE(empty.Exists(kPath));
}

}  // namespace
}  // namespace kovisk::host
