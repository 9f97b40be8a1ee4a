#include "host/nodelist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "platform/files/real_file_system.h"
#include "testing/disk_files.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"
#include "text/text.h"

namespace kovisk::host {
namespace {

// The closing backslash is needed: Nodelist puts "NODELIST.BBS" straight behind the directory, and
// the result must equal kPath for the file to be found.
constexpr std::string_view kHome = "C:\\GT\\";
constexpr std::string_view kPath = "C:\\GT\\NODELIST.BBS";

using test_support::NodelistLine;

// Each call builds its own file system and its own Nodelist, so no pass position, noted key or
// remembered address carries over between expectations. A test that depends on such shared state
// has to keep one Nodelist itself.
NodelistEntry Lookup(const std::string& nodelist, std::string_view address) {
  test_support::MemoryFileSystem fs;
  fs.AddFile(kPath, nodelist);
  return Nodelist(fs, kHome).Lookup(address);
}

TEST(NodelistTest, TakesBbsAndSysopFields) {
  std::string nodelist = NodelistLine("370/5", "Alpha BBS", "Ann Smith") + "\r\n" +
                         NodelistLine("370/6", "Beta Board", "Bob Jones (1:2400)") + "\r\n" +
                         NodelistLine("370/7", "Gamma", "Carl (x)") + "\r\n" +
                         NodelistLine("370/8", "Delta", "Dee (1:2400)  ") + "\r\n" +
                         NodelistLine("370/9", "Epsilon", "(1:2400)") + "\r\n" +
                         NodelistLine("370/10", "Zeta", " (1:2400)") + "\r\n";
  struct Case {
    const char* address;
    const char* bbs;
    const char* sysop;
  } cases[] = {
      {"370/5", "Alpha BBS", "Ann Smith"},
      {"370/6", "Beta Board", "Bob Jones"},
      {"370/7", "Gamma", "Carl (x)"},      // shorter than the suffix: kept whole
      {"370/8", "Delta", "Dee (1:2400)"},  // ")" followed by blanks keeps the suffix
      {"370/9", "Epsilon", "(1:2400)"},    // one character short of the suffix: kept whole
      {"370/10", "Zeta", ""},              // the suffix alone: no name is left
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

// From the "/" of the first line the pass walks back over all the digits and notes the key as
// "1370/12". "370/12" therefore has no place noted there, and the pass goes on to the second line.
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

// Covers three ways to end up without a line: a list without the node, an empty file, and no file.
TEST(NodelistTest, MissingNodeOrNodelistGivesSysop) {
  NodelistEntry missing = Lookup(NodelistLine("370/5", "Alpha", "Ann") + "\r\n", "370/9");
  EXPECT_EQ(missing.bbs_name, "");
  EXPECT_EQ(missing.sysop_name, "Sysop");
  EXPECT_EQ(Lookup("", "370/9").sysop_name, "Sysop");

  // Here the directory exists but the file does not, so opening gives null and FindLine returns
  // before any read.
  test_support::MemoryFileSystem fs;
  fs.AddDirectory(kHome);
  EXPECT_EQ(Nodelist(fs, kHome).Lookup("370/9").sysop_name, "Sysop");
  // A lookup opens the file for reading only and must not leave a new, empty nodelist behind.
  EXPECT_FALSE(fs.Exists(kPath));
}

// The form asked for is searched through the whole file before the other one is tried. "012/005"
// equals its own zero-filled form, so its other form is "12/5"; "13/6" does not, so its other form
// is "013/006".
TEST(NodelistTest, TriesTheOtherAddressForm) {
  std::string nodelist = NodelistLine("12/5", "Plain", "Plain Sysop") + "\r\n" +
                         NodelistLine("013/006", "Filled", "Filled Sysop") + "\r\n" +
                         NodelistLine("370/500", "Own", "Own Sysop") + "\r\n";
  EXPECT_EQ(Lookup(nodelist, "012/005").sysop_name, "Plain Sysop");
  EXPECT_EQ(Lookup(nodelist, "13/6").sysop_name, "Filled Sysop");
  // Both forms of "370/500" are the same text, so there is no second form to try and the line must
  // come from the first search.
  EXPECT_EQ(Lookup(nodelist, "370/500").sysop_name, "Own Sysop");
  // Neither zero-filled nor plain: the zero-filled form is tried, which is not listed.
  EXPECT_EQ(Lookup(nodelist, "0012/5").sysop_name, "Sysop");
}

TEST(NodelistTest, FindsKeysAtEveryPositionAroundChunkBoundaries) {
  // Keys that straddle the pass's reads and the old 10,000-byte blocks alike.
  std::vector<size_t> starts;
  // The range runs from well before byte 10,000 to just after it, so each byte of the key and many
  // of the line's fall on that boundary in turn.
  for (size_t start = 9920; start <= 10005; ++start) starts.push_back(start);
  // A read of the pass takes 65,536 bytes. From 65,530 the six characters of "370/12" end the
  // first read and the blank begins the second; from 65,533 the split falls between "370" and
  // "/12"; from 65,536 the key begins the second read.
  for (size_t start : {65530, 65533, 65536, 65537}) starts.push_back(start);
  for (size_t start : starts) {
    std::string nodelist(start, 'x');
    // The key then starts a line, as in a real list. The filler holds no digit and no "/", so it
    // can neither form a key nor hide the one under test.
    nodelist[start - 2] = '\r';
    nodelist[start - 1] = '\n';
    nodelist +=
        NodelistLine("370/12", "Boundary BBS", "Bea Boundary") + "\r\n" + std::string(500, 'y');
    NodelistEntry entry = Lookup(nodelist, "370/12");
    EXPECT_EQ(entry.bbs_name, "Boundary BBS") << start;
    EXPECT_EQ(entry.sysop_name, "Bea Boundary") << start;
  }
}

// With no carriage return in the text, the line runs on over the line feed to the last byte of the
// file.
TEST(NodelistTest, LineEndsAtCarriageReturnOrEndOfFile) {
  // Lone LFs are text; zero bytes and ESC stay in the fields as bytes.
  std::string nodelist = NodelistLine("370/5",
                                      "Esc\x1b"
                                      "Name",
                                      std::string("Zero\0Name", 9)) +
                         "\nnext";
  NodelistEntry entry = Lookup(nodelist, "370/5");
  EXPECT_EQ(entry.bbs_name, "Esc\x1bName");
  // The length is given because a plain literal would stop at the zero byte: 9 bytes of name, the
  // line feed and "next" make 14.
  EXPECT_EQ(entry.sysop_name, std::string("Zero\0Name\nnext", 14));
}

TEST(NodelistTest, ReadsNothingBeforeTheFirstLookupAndKeepsAMissingFileMissing) {
  test_support::MemoryFileSystem fs;
  fs.AddDirectory(kHome);
  // The constructor only puts the path together; the file is opened by the first lookup. That is
  // why a file added after this line is still found.
  Nodelist nodelist(fs, kHome);
  fs.AddFile(kPath, NodelistLine("370/5", "Late", "Late Sysop"));  // there before the lookup
  EXPECT_EQ(nodelist.Lookup("370/5").sysop_name, "Late Sysop");

  test_support::MemoryFileSystem empty;
  empty.AddDirectory(kHome);
  Nodelist missing(empty, kHome);
  EXPECT_EQ(missing.Lookup("370/5").sysop_name, "Sysop");
  EXPECT_FALSE(empty.Exists(kPath));
}

// The lookup as the rules state it, over the whole text at once: the first occurrence of the
// address and a blank that starts the text or follows a byte that is not a digit, its line up
// to the next carriage return, and the address's other form when the first is nowhere.
std::optional<std::string> StreamSearch(const std::string& nodelist, const std::string& key) {
  // Going on from p + 1 rather than past the key keeps overlapping matches. In "1370/12 370/12 "
  // the match at 1 follows a digit and is passed over, and the one at 8 follows a blank and
  // counts.
  for (size_t p = nodelist.find(key); p != std::string::npos; p = nodelist.find(key, p + 1)) {
    if (p > 0 && nodelist[p - 1] >= '0' && nodelist[p - 1] <= '9') continue;
    const size_t cr = nodelist.find('\r', p);
    // A line without a carriage return runs to the end of the text, so npos is handed on as the
    // length instead of taking p from it.
    return nodelist.substr(p, cr == std::string::npos ? std::string::npos : cr - p);
  }
  return std::nullopt;
}

// Written apart from the OtherForm of the code under test, so that a slip in one shows up as a
// difference. It must give nothing for the same shapes: no "/", an empty side, a character that is
// neither a digit nor "/", or a second "/".
std::optional<std::string> OtherFormOf(const std::string& address) {
  const size_t slash = address.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == address.size() ||
      address.find_first_not_of("0123456789/") != std::string::npos ||
      address.find('/', slash + 1) != std::string::npos) {
    return std::nullopt;
  }
  // A run of zeros keeps one of them, so "000" becomes "0" and not an empty text.
  const auto plain = [](const std::string& digits) {
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : digits.substr(first);
  };
  const std::string net = plain(address.substr(0, slash));
  const std::string node = plain(address.substr(slash + 1));
  const std::string filled = text::ZeroFill(net, 3) + "/" + text::ZeroFill(node, 3);
  // Only an address that is exactly the zero-filled form turns plain. "0012/5" is neither form and
  // gives "012/005", while "012/005" gives "12/5".
  const std::string other = address == filled ? net + "/" + node : filled;
  if (other == address) return std::nullopt;
  return other;
}

// The other form is searched for only after the first has failed over the whole text, even if it
// stands earlier in the list. Swapping or merging the two searches would change which line wins
// when both forms are listed.
NodelistEntry StreamSearchLookup(const std::string& nodelist, const std::string& address) {
  std::optional<std::string> line = StreamSearch(nodelist, address + " ");
  if (!line) {
    if (std::optional<std::string> other = OtherFormOf(address)) {
      line = StreamSearch(nodelist, *other + " ");
    }
  }
  // The comparison looks at the two names alone, so `found` is left at its default here.
  if (!line) return {"", "Sysop"};
  std::string_view sysop = text::Mid(*line, 62);
  // The length is checked first, so back() is not called on an empty field. The suffix goes before
  // the blanks are trimmed, in the same order as in EntryOf.
  if (sysop.size() >= 9 && sysop.back() == ')') sysop.remove_suffix(9);
  return {std::string(text::TrimRight(text::Mid(*line, 40, 21))),
          std::string(text::TrimRight(sysop))};
}

// The run-wide nodelist gives what the stream search gives, for every address asked, in the
// order given and in the reverse order, and again when asked a second time.
void ExpectSameAsStreamSearch(const std::string& nodelist,
                              const std::vector<std::string>& addresses, const std::string& label) {
  // The order of the addresses matters because it decides how far the pass has gone when each one
  // is asked for: a key not yet met is taken from the pass's buffer, one already noted is read
  // again by its offset. Asking in both directions brings the same address in by different ways.
  test_support::MemoryFileSystem fs;
  fs.AddFile(kPath, nodelist);
  const std::vector<std::string> reversed(addresses.rbegin(), addresses.rend());
  for (const std::vector<std::string>* order : {&addresses, &reversed}) {
    // A new Nodelist for each order, so the reverse order starts with an empty table and no
    // remembered answers from the first.
    Nodelist pass(fs, kHome);
    // The second round is answered from the remembered entries, which must be the same as what was
    // first worked out.
    for (int round = 0; round < 2; ++round) {
      for (const std::string& address : *order) {
        NodelistEntry expected = StreamSearchLookup(nodelist, address);
        NodelistEntry got = pass.Lookup(address);
        EXPECT_EQ(got.bbs_name, expected.bbs_name) << label << ": " << address;
        EXPECT_EQ(got.sysop_name, expected.sysop_name) << label << ": " << address;
      }
    }
  }
}

// The cases put keys, blanks and carriage returns on the edges of the 65,536-byte pass reads and
// the 512-byte line reads, or place text that nearly forms a key. Their filler lengths are worked
// out from those two sizes and have to change with them.
TEST(NodelistPassTest, GivesTheStreamSearchLineInTrickyCases) {
  // Each line its own fields, so a wrong line shows.
  const auto line = [](std::string_view address, std::string_view tag) {
    return NodelistLine(address, "BBS " + std::string(tag), "Sysop " + std::string(tag));
  };
  // The cases subtract own.size() from a boundary to place the byte after this line exactly. With
  // 65535 - own.size() - 1 filler bytes, one "\r" and this line, the next carriage return lands at
  // offset 65,535, the last byte of the first read.
  const std::string own = line("370/12", "own");
  const std::string other = NodelistLine("12/5", "Other BBS", "Other Sysop (1:2400)");
  struct Case {
    const char* label;
    std::string nodelist;
  } cases[] = {
      {"split at the block boundary",
       std::string(9997, 'x') + "\r\n" + own + "\r\n" + std::string(20000, 'y')},
      {"split at the read boundary", std::string(65533, 'x') + "\r" + own + "\r\n" + other},
      {"blank as a read's first byte", std::string(65529, 'x') + "\r370/12" + own.substr(6)},
      {"carriage return as a read's last byte",
       std::string(65535 - own.size() - 1, 'x') + "\r" + own + "\r\n" + other},
      {"carriage return as a read's first byte",
       std::string(65536 - own.size() - 1, 'x') + "\r" + own + "\r\n" + other},
      {"a file of exactly one read", own + "\r\n" + std::string(65536 - own.size() - 2, 'z')},
      {"a line longer than a pass read",
       own + std::string(140000, 'b') + "\r\n" + other + "\r\n" + line("370/012", "filled")},
      {"keys after a long line read on", line("370/1", "long") + std::string(70000, 'c') + "\r" +
                                             line("370/12", "after") + "\r\n" + other},
      {"after a digit", line("1370/12", "wrong") + "\r\n" + own + "\r\n"},
      {"after a digit only", line("1370/12", "wrong") + "\r\n"},
      {"other form", other + "\r\n" + line("013/006", "filled") + "\r\n"},
      {"first occurrence", "x" + line("370/12", "first") + "\r\n" + own},
      {"inside a longer address", line("1/370/12", "middle") + "\r\n" + own + "\r\n"},
      {"slash run", line("370/12/5", "x") + "\r\n" + line("5/370/12", "y") + "\r\n"},
      {"end of file without CR", "\r\n" + own},
      {"key at the very end", "x 370/12 "},
      {"key at the very end without its blank", "x 370/12"},
      {"no blank after the key",
       "370/12\r\n" + line("370/12x", "x") + "\r\n" + line("370/120", "z") + "\r\n" + own},
      {"zero bytes and LF",
       std::string(1, '\0') + NodelistLine("370/12", "a\nb", std::string("z\0c", 3)) + "\r"},
      {"doubled separators", line("370//12", "a") + "\r" + line("370/ 12", "b") + "\r " +
                                 line("370/12", "c") + "\r" + line("12//5", "d")},
      {"keys of the longest code and longer",
       line("12345678901234/56", "long") + "\r" + line("01234567890123/456", "longer") + "\r" +
           line("1234567890123/56", "sixteen") + "\r" + line("012345678901/056", "filled")},
      {"a digit just after the key found",
       "370/12 1 " + std::string(60, '.') + "\r" + line("370/1", "one") + "\r" + own},
      {"file start", own},
      {"a line longer than a line read", own + std::string(1500, 'b') + "\r\n"},
      // A line read begins after the key, "370/12 ": its last byte is the line's 519th.
      {"carriage return just past a line read", own + std::string(519 - own.size(), 'b') + "\r"},
      {"carriage return as a line read's last byte",
       own + std::string(518 - own.size(), 'b') + "\r"},
      {"empty", ""},
  };
  // Addresses such as "x/1", "370/", "" and "12/5/1" have no code and take SearchFromStart, as do
  // those over 16 characters: "12345678901234/56" has 17, while "1234567890123/56" has 16 and
  // still goes through the pass. "370/12" comes first so that the pass itself meets it; "370/012",
  // where it is not listed, then falls back to "370/12" and reads that line by its noted offset.
  // In reverse order "012345678901/056" is the first one with a code, and being listed in one case
  // only, it takes the pass to the end in the others.
  const std::vector<std::string> addresses = {"370/12",
                                              "370/012",
                                              "12/5",
                                              "012/005",
                                              "13/6",
                                              "013/006",
                                              "1/370",
                                              "5/370",
                                              "370/120",
                                              "0370/12",
                                              "370/1",
                                              "70/12",
                                              "x/1",
                                              "370/",
                                              "",
                                              "12/5/1",
                                              "12345678901234/56",
                                              "1234567890123/56",
                                              "12345678901/56",
                                              "012345678901/056",
                                              "370/12 ",
                                              "x",
                                              "/12",
                                              "01234567890123/456",
                                              "12345678901234/056"};
  for (const Case& c : cases) ExpectSameAsStreamSearch(c.nodelist, addresses, c.label);
}

TEST(NodelistPassTest, GivesTheStreamSearchLineInRandomNodelists) {
  // The seed is fixed so that a failing round comes up again on the next run.
  std::mt19937 random(20240305);
  const std::string alphabet = "0123456789/ \nxA)(";
  // Small lists and a few that take several reads of the pass; lines mostly short, or mostly
  // long enough for their fields.
  for (int round = 0; round < 46; ++round) {
    // A step adds about 2 bytes on average and reaches this test three times in four, so odds of
    // 18 give a carriage return about every 48 bytes and odds of 150 about every 400. The first
    // often cuts lines short before column 62, the second mostly leaves room for both fields.
    const unsigned cr_odds = round % 2 == 0 ? 18 : 150;
    std::string nodelist;
    // The first 40 lists have 0 to about 3,000 bytes, an empty one included; the last 6 have
    // 100,000 to about 300,000 and take two to five reads.
    size_t length = round < 40 ? random() % 3000 : 100000 + random() % 200000;
    while (nodelist.size() < length) {
      if (random() % 4 == 0) {
        // Net and node stay below 20, the same range as the addresses asked for below, so that
        // many lookups hit and many keys stand more than once, where only the first place may win.
        nodelist += std::to_string(random() % 20) + "/" + std::to_string(random() % 20) + " ";
      } else if (random() % cr_odds == 0) {
        nodelist += '\r';
      } else {
        // The alphabet holds digits and "/", so keys, longer runs and broken keys also arise by
        // chance next to the ones written on purpose.
        nodelist += alphabet[random() % alphabet.size()];
      }
    }
    std::vector<std::string> addresses;
    for (int i = 0; i < 30; ++i) {
      char address[16];
      // About half the addresses are zero-filled. The list's own keys are written plain, so these
      // mostly need the second form. Thirty addresses with up to two searches each can also take
      // the table past its 32nd search, where it begins to sort.
      std::snprintf(address, sizeof address, random() % 2 ? "%u/%u" : "%03u/%03u",
                    static_cast<unsigned>(random() % 20), static_cast<unsigned>(random() % 20));
      addresses.push_back(address);
    }
    ExpectSameAsStreamSearch(nodelist, addresses, "round " + std::to_string(round));
  }
}

// A run of many requests finds the keys in a table by code, made while the pass has met only the
// first few lines: the keys it meets after that, thousands of them, are entered as met, each
// code keeping its first place.
TEST(NodelistPassTest, KeysMetAfterManySearchesAreFoundAtTheirFirstPlace) {
  std::string nodelist;
  std::vector<std::string> addresses;
  for (int i = 1; i <= 24; ++i) addresses.push_back("1/" + std::to_string(i));
  for (int i = 1; i <= 6000; ++i) {
    const std::string address = std::to_string(100 + i % 700) + "/" + std::to_string(i);
    nodelist += NodelistLine(address, "BBS " + std::to_string(i), "Sysop " + std::to_string(i));
    nodelist += "\r\n";
    if (i <= 24) nodelist += NodelistLine("1/" + std::to_string(i), "Early", "Early") + "\r\n";
    // A later line of a key met before: its first place is the one to give.
    if (i % 1000 == 0) nodelist += NodelistLine("1/3", "Later", "Later") + "\r\n";
    if (i % 500 == 0) addresses.push_back(address);
  }
  for (const char* other : {"999/1", "100/700", "101/001", "1/3", "001/003"}) {
    addresses.push_back(other);
  }
  ExpectSameAsStreamSearch(nodelist, addresses, "many keys");
}

// A file system that notes every read of a record file: where it began and how many bytes it
// asked for and got.
class ReadNotingFileSystem : public test_support::MemoryFileSystem {
 public:
  struct Read {
    uint64_t offset;
    size_t asked;
    size_t got;
  };

  std::unique_ptr<platform::RecordFile> OpenRecordFile(
      std::string_view path, platform::RecordAccess access,
      platform::IfRecordFileMissing if_missing) override {
    std::unique_ptr<platform::RecordFile> file =
        MemoryFileSystem::OpenRecordFile(path, access, if_missing);
    // Null has to be passed on as it is: Nodelist takes it to mean that there is no nodelist, and
    // a wrapper around it would fail at the first read.
    if (!file) return nullptr;
    // The file writes into this object's log by reference, so the file system must outlive the
    // files it opens. The log stays readable after a file is closed and runs on over later opens.
    return std::make_unique<NotedFile>(std::move(file), reads);
  }

  std::vector<Read> reads;

 private:
  class NotedFile : public platform::RecordFile {
   public:
    NotedFile(std::unique_ptr<platform::RecordFile> file, std::vector<Read>& reads)
        : file_(std::move(file)), reads_(reads) {}
    uint64_t Length() override { return file_->Length(); }
    size_t ReadAt(uint64_t offset, char* buffer, size_t size) override {
      const size_t got = file_->ReadAt(offset, buffer, size);
      reads_.push_back({offset, size, got});
      return got;
    }
    void WriteAt(uint64_t offset, std::string_view bytes) override {
      file_->WriteAt(offset, bytes);
    }
    void Truncate(uint64_t size) override { file_->Truncate(size); }
    void Touch() override { file_->Touch(); }
    void Sync() override { file_->Sync(); }
    void Close() override { file_->Close(); }

   private:
    std::unique_ptr<platform::RecordFile> file_;
    std::vector<Read>& reads_;
  };
};

// A nodelist of `nodes` lines in net 100, in the plain form.
std::string NetOf(int nodes) {
  // This first line puts a line feed in front of every node, the first one included, so a search
  // for "\n" and an address finds each of them.
  std::string bytes = "; a nodelist\r\n";
  for (int i = 0; i < nodes; ++i) {
    bytes += NodelistLine("100/" + std::to_string(i), "Board " + std::to_string(i),
                          "Sysop " + std::to_string(i)) +
             "\r\n";
  }
  return bytes;
}

TEST(NodelistPassTest, LookupsShareOnePassThatGoesOnlyAsFarAsTheyNeed) {
  const std::string bytes = NetOf(4000);  // about 300,000 bytes: five reads of the pass
  ReadNotingFileSystem fs;
  fs.AddFile(kPath, bytes);
  Nodelist nodelist(fs, kHome);
  const auto line_offset = [&](const std::string& address) {
    return static_cast<uint64_t>(bytes.find("\n" + address + " ") + 1);
  };
  // The pass's reads: one after the other from the start, none of them twice.
  const auto pass_reads = [&] {
    std::vector<std::pair<uint64_t, size_t>> reads;
    for (const auto& read : fs.reads) {
      if (read.asked > 512) reads.emplace_back(read.offset, read.got);
    }
    return reads;
  };

  // Found in the first read: the pass stops there.
  EXPECT_EQ(nodelist.Lookup("100/5").sysop_name, "Sysop 5");
  ASSERT_EQ(fs.reads.size(), 1u);
  EXPECT_EQ(fs.reads[0].offset, 0u);

  // Passed already: one read of the node's line, from the byte before its key, which must
  // still stand there.
  EXPECT_EQ(nodelist.Lookup("100/2").sysop_name, "Sysop 2");
  ASSERT_EQ(fs.reads.size(), 2u);
  EXPECT_EQ(fs.reads[1].offset, line_offset("100/2") - 1);

  // Further on: the pass goes on from where it stopped, up to the read that holds the node.
  EXPECT_EQ(nodelist.Lookup("100/2500").sysop_name, "Sysop 2500");
  const uint64_t at = line_offset("100/2500");
  EXPECT_EQ(pass_reads(), (std::vector<std::pair<uint64_t, size_t>>{
                              {0, 65536}, {65536, 65536}, {131072, 65536}}));
  EXPECT_LT(at, 196608u);

  // The zero-filled form is nowhere: the pass goes to the end once, then the plain form's
  // line is read.
  EXPECT_EQ(nodelist.Lookup("100/003").sysop_name, "Sysop 3");
  std::vector<std::pair<uint64_t, size_t>> whole;
  for (uint64_t offset = 0; offset < bytes.size(); offset += 65536) {
    whole.emplace_back(offset, std::min<uint64_t>(65536, bytes.size() - offset));
  }
  EXPECT_EQ(pass_reads(), whole);
  EXPECT_EQ(fs.reads.back().offset, line_offset("100/3") - 1);

  // After the end, nothing is read for a node that is not listed, and nothing again for one
  // already looked up.
  const size_t reads = fs.reads.size();
  EXPECT_EQ(nodelist.Lookup("999/001").sysop_name, "Sysop");
  EXPECT_EQ(nodelist.Lookup("100/2500").sysop_name, "Sysop 2500");
  EXPECT_EQ(fs.reads.size(), reads);
}

// A failed lookup leaves settled_ false, so the next one drops the buffer, the offsets and the
// noted keys and opens the file again. Going on with a half-finished pass could miss keys or give
// wrong offsets.
TEST(NodelistPassTest, AFailureNamesTheLookupAndTheNextLookupStartsOver) {
  const std::string bytes = NetOf(4000);
  test_support::MemoryFileSystem memory;
  memory.AddFile(kPath, bytes);
  struct Case {
    test_support::FileCall call;
    int n;
    platform::FailureCode code;
  } cases[] = {
      {test_support::FileCall::kOpenRecordFile, 1, platform::FailureCode::kPermissionDenied},
      {test_support::FileCall::kRecordRead, 1, platform::FailureCode::kDeviceIoError},
      {test_support::FileCall::kRecordRead, 3, platform::FailureCode::kDeviceIoError},
  };
  for (const Case& c : cases) {
    test_support::FaultyFileSystem faulty(memory);
    faulty.FailNth(c.call, c.n, c.code);
    Nodelist nodelist(faulty, kHome);
    // "100/3999" is the last node of the list, so the pass has to get through every piece and is
    // bound to reach the third read.
    const test_support::CaughtFailure failed =
        test_support::FailureOf([&] { nodelist.Lookup("100/3999"); });
    EXPECT_EQ(failed.code, static_cast<int>(c.code)) << c.n;
    EXPECT_EQ(failed.operation, "LookupNodelist") << c.n;
    // The failed lookup stored no entry for this address, so asking again does the whole search
    // anew.
    EXPECT_EQ(nodelist.Lookup("100/3999").sysop_name, "Sysop 3999") << c.n;
    EXPECT_EQ(nodelist.Lookup("100/3998").sysop_name, "Sysop 3998") << c.n;
    // One open belongs to the failed lookup, counted even when the open itself is what failed, and
    // one to the retry. The lookup of "100/3998" adds none, because the retry finished and its
    // pass is used further.
    EXPECT_EQ(faulty.Count(test_support::FileCall::kOpenRecordFile), 2) << c.n;
  }
}

// The host writes a new edition of the nodelist over the old one, in place as a DOS program
// writes it, between two lookups of the run: a lookup gives the node's own names from one
// edition or the other, or says that the nodelist changed, and never another node's names.
TEST(NodelistHostTest, ANewEditionWrittenDuringTheRunNeverGivesAnotherNodesNames) {
  const auto edition = [](int first, int count, const std::string& suffix) {
    std::string bytes;
    for (int n = first; n < first + count; ++n) {
      bytes += test_support::NodelistFileLine("100/" + std::to_string(n), "Board " + suffix,
                                              "Sysop " + std::to_string(n) + suffix);
    }
    return bytes;
  };
  const std::string old_edition = edition(1, 200, "");
  struct Case {
    const char* name;
    std::string new_edition;
    const char* address;
    NodelistEntry expected;
  };
  const Case cases[] = {
      {"lines added before it",
       edition(0, 1, "") + edition(1, 200, " new"),
       "100/150",
       {"Board  new", "Sysop 150 new", true, false}},
      {"the same length, other names",
       edition(1, 200, "+"),
       "100/150",
       {"Board +", "Sysop 150+", true, false}},
      {"cut to half, the node gone",
       old_edition.substr(0, old_edition.size() / 2),
       "100/150",
       {"", "", false, true}},
      {"cut to half, the node kept",
       old_edition.substr(0, old_edition.size() / 2),
       "100/50",
       {"Board", "Sysop 50", true, false}},
      {"the node taken out",
       edition(1, 149, "") + edition(151, 50, ""),
       "100/150",
       {"", "", false, true}},
  };
  for (const Case& c : cases) {
    const std::filesystem::path root = test_support::NewTemporaryDirectory("kovisk-nodelist");
    test_support::WriteFile(root / "GT" / "NODELIST.BBS", old_edition);
    NodelistEntry entry;
    {
      platform::RealFileSystem fs({{'C', root.string()}}, root.string());
      Nodelist nodelist(fs, kHome);
      // The pass notes every key on its way to the last node.
      EXPECT_EQ(nodelist.Lookup("100/200").sysop_name, "Sysop 200");
      test_support::WriteFile(root / "GT" / "NODELIST.BBS", c.new_edition);
      entry = nodelist.Lookup(c.address);
    }
    EXPECT_EQ(entry.bbs_name, c.expected.bbs_name) << c.name;
    EXPECT_EQ(entry.sysop_name, c.expected.sysop_name) << c.name;
    EXPECT_EQ(entry.found, c.expected.found) << c.name;
    EXPECT_EQ(entry.changed, c.expected.changed) << c.name;
    std::filesystem::remove_all(root);
  }
}

// A nodelist that changes again while it is read anew gives no names; the lookup after it
// reads the edition that is then whole.
TEST(NodelistHostTest, ANodelistThatChangesAgainWhileReadAnewGivesNoNames) {
  test_support::MemoryFileSystem memory;
  const std::string bytes = NodelistLine("100/1", "One", "Ann") + "\r\n";
  memory.AddFile(kPath, bytes);
  test_support::FaultyFileSystem fs(memory);
  for (int read : {1, 2}) {
    fs.BeforeNth(test_support::FileCall::kRecordRead, "NODELIST", read, [&, read] {
      memory
          .OpenRecordFile(kPath, platform::RecordAccess::kReadWriteOrLess,
                          platform::IfRecordFileMissing::kFail)
          ->WriteAt(0, std::string(static_cast<size_t>(read), ';') + "\r\n" + bytes);
    });
  }
  Nodelist nodelist(fs, kHome);
  const NodelistEntry changed = nodelist.Lookup("100/1");
  EXPECT_TRUE(changed.changed);
  EXPECT_EQ(changed.sysop_name, "");
  EXPECT_EQ(nodelist.Lookup("100/1").sysop_name, "Ann");
}

}  // namespace
}  // namespace kovisk::host
