#include "host/nodelist.h"

#include <gtest/gtest.h>

#include "platform/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::host {
namespace {

constexpr std::string_view kHome = "C:\\GT\\";
constexpr std::string_view kPath = "C:\\GT\\NODELIST.BBS";

using test_support::NodelistLine;

NodelistEntry Lookup(const std::string& nodelist, std::string_view address) {
  platform::MemoryFileSystem fs;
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

  platform::MemoryFileSystem fs;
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

}  // namespace
}  // namespace kovisk::host
