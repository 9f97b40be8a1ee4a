// Runs the built kovisk binary on host trees laid out in a temporary directory and compares
// the whole console transcript and the files it leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "kovisk_version.h"
#include "platform/files/real_file_system.h"
#include "platform/system/line_end.h"
#include "testing/host_tree.h"
#include "testing/process.h"
#include "testing/test_support.h"

namespace kovisk::test_support {
namespace {

// Heads the expected output wherever a test compares a whole transcript, so that those comparisons
// start at the first byte.
const std::string kBanner = kovisk::test_support::PlainBanner();

// The reference run: one request, message 3, is answered. The test pins the console transcript,
// the two files that may change and the rest of the tree byte for byte; other tests look at single
// deviations from this run.
TEST_F(HostTree, AnswersTheRequestAndKeepsEveryOtherByte) {
  auto before = ReadTree(root_);
  Result result = Run();
  EXPECT_EQ(result.status, 0);
  std::string request_line = "      Net/Node: 370/005 -> Ann \u2190[31mSmith";
  // The same text with "?" for the arrow, so that one byte is one column. The arrow takes three
  // bytes in UTF-8, and padding `request_line` itself would come out two blanks short. This copy
  // is 41 columns long and is filled to 54, so substr(41) yields the 13 blanks that are missing.
  std::string padded = "      Net/Node: 370/005 -> Ann ?[31mSmith";
  padded.resize(54, ' ');
  request_line += padded.substr(41) + "  (Msg # 3)\n";
  EXPECT_EQ(result.output, kBanner +
                               "  GTPATH  = C:\\GT\\\n"
                               "  GTVER   = 15.*\n"
                               "  NETMAIL = C:\\GT\\NETMAIL\\\n"
                               "  NODE    = 370/500 - Demo BBS\n"
                               "  DAY     = 356 (12-23-2026 == Wednesday)\n"
                               "  CONTROL = 1 entries\n"
                               "  ECHOES  = 1 --SORTED-- (0 secs.)\n"
                               "  SEARCHING:\n" +
                               request_line + "  DONE\n");

  auto after = ReadTree(root_);
  const std::string control = "c/gt/netmail/message.ctl";
  const std::string body = "c/gt/netmail/gtmsgs/00003.msg";
  // The control file and the body of message 3 are checked on their own below. A file the run had
  // removed reads as empty text here and so differs from what it held.
  for (const auto& [path, content] : before) {
    if (path != control && path != body) {
      EXPECT_EQ(after[path], content) << path;
    }
  }
  // The loop above walks the old tree and cannot notice a new file; the count does.
  EXPECT_EQ(after.size(), before.size());
  std::string answered = MessageRecord(3, "ECHOMAIL REPORT", 370, 5);
  // The stored recipient keeps the raw ESC of the nodelist. Only the console shows it as a glyph.
  // The field is 31 bytes wide and filled up with NUL.
  std::string to = "Ann \x1b[31mSmith";
  to.resize(31, '\0');
  // In the 128-byte record the recipient takes bytes 34 to 64 and the subject bytes 65 to 95. The
  // subject's 29 characters and two NULs make 31; the length is given because a string built from
  // the literal alone would end at the first NUL.
  answered.replace(34, 31, to);
  answered.replace(65, 31, std::string("370/500 - KOV ECHOMAIL REPORT\0\0", 31));
  EXPECT_EQ(after[control], MessageRecord(2, "Hello", 370, 5) + answered);
  // The rules under the two headings are as long as the headings, 44 and 61 characters. The echo's
  // day 356 is the day of the run, so its age is 0 and its rating PERFECT.
  EXPECT_EQ(after[body],
            "An Echomail status report for Ann \x1b[31mSmith, the Sysop of 370/005:\r\n"
            "\r\n"
            "Conferences available on 370/500 - Demo BBS:\r\n" +
                std::string(44, '=') +
                "\r\n"
                "\r\n"
                "Echo     G-Bag  Day   Old   Rating   Description\r\n"
                "-------  -----  ----  ----  -------  ----------------------------------------\r\n"
                "E01/001   Yes   356     0  PERFECT  First\r\n"
                "-------  -----  ----  -------------------------------------------------------\r\n"
                "  1        1    356     0   (Average is 0 days.)\r\n"
                "\r\n"
                "\r\n"
                "Conferences coming to you in a G-Bag from 370/500 - Demo BBS:\r\n" +
                std::string(61, '=') +
                "\r\n"
                "\r\n"
                "E01/001, 0356  \r\n"
                "\r\n"
                "    -You *ARE* set up for Bag Consolidation.\r\n"
                "\r\n"
                "[Report created on 12-23-2026 at 13:05:07 by KOVISK V1.52.]\r\n");

  // The reply no longer passes the request test: a second run answers nothing.
  Result again = Run();
  EXPECT_NE(again.output.find("  SEARCHING:\n  DONE\n"), std::string::npos);
}

// Each case breaks one thing in a complete host. The run must end with its message, leave the
// files alone and still return status 0, as --exit-status is not given.
TEST_F(HostTree, StartupFailuresEndWithTheirMessage) {
  struct Case {
    const char* name;
    // Gets the fixture itself, so that a case can alter the environment as well as the files.
    std::function<void(HostTree&)> change;
    std::string tail;
  } cases[] = {
      {"GTPATH unset", [](HostTree& t) { t.environment_.erase("GTPATH"); }, "GTPATH not set!\n"},
      {"version file missing", [](HostTree& t) { fs::remove(t.drive_ / "gt/mm/mm.cnf"); },
       "  GTPATH  = C:\\GT\\\nUnable to identify version of GT!\n"},
      {"GTMDIR.BBS missing", [](HostTree& t) { fs::remove(t.drive_ / "gt/gtmdir.bbs"); },
       "  GTPATH  = C:\\GT\\\n  GTVER   = 15.*\n\nFile not found in FindNetmailDirectory\n"},
      {"drive not mapped", [](HostTree& t) { t.environment_.erase("KOVISK_DRIVE_C"); },
       "  GTPATH  = C:\\GT\\\nUnable to identify version of GT!\n"},
  };
  for (const Case& c : cases) {
    // The first case erases GTPATH and the second needs it again, so each case starts from a newly
    // laid out host.
    LayOut();
    c.change(*this);
    // Taken after the case's change, so that what the test removed is not blamed on the run.
    auto before = ReadTree(root_);
    Result result = Run();
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_EQ(result.output, kBanner + c.tail) << c.name;
    EXPECT_EQ(ReadTree(root_), before) << c.name;
  }
}

TEST_F(HostTree, ExitStatusOneForAFailedRunWhenAskedFor) {
  struct Case {
    const char* name;
    std::function<void(HostTree&)> change;
    // The status expected once the exit status is asked for. Without the option or the variable
    // each of these runs ends with 0, failed or not.
    int failed_status;
  } cases[] = {
      {"answered", [](HostTree&) {}, 0},
      {"a start-up message", [](HostTree& t) { t.environment_.erase("GTPATH"); }, 1},
      {"an unhandled failure", [](HostTree& t) { fs::remove(t.drive_ / "gt/routing.bbs"); }, 1},
  };
  for (const Case& c : cases) {
    // Built inside the outer loop because the expected statuses depend on the case. Option and
    // variable are tried separately, and the value "0" must leave the feature off.
    const struct {
      std::vector<std::string> arguments;
      std::optional<std::string> variable;
      int status;
    } settings[] = {
        {{}, std::nullopt, 0},
        {{"--exit-status"}, std::nullopt, c.failed_status},
        {{"--quiet", "--exit-status"}, std::nullopt, c.failed_status},
        {{}, "1", c.failed_status},
        {{}, "0", 0},
    };
    for (const auto& setting : settings) {
      // Needed for each of the 15 runs: the answered case rewrites its request, so a second run on
      // the same tree would have nothing to answer.
      LayOut();
      c.change(*this);
      if (setting.variable) environment_["KOVISK_EXIT_STATUS"] = *setting.variable;
      Result result = Run(setting.arguments);
      EXPECT_EQ(result.status, setting.status)
          << c.name << (setting.arguments.empty() ? "" : " " + setting.arguments.back())
          << (setting.variable ? " KOVISK_EXIT_STATUS=" + *setting.variable : "") << "\n"
          << result.output;
    }
  }
}

TEST_F(HostTree, AFullDiskEndsTheReplyInTheErrorTrapAndKeepsTheBundle) {
  // Drive C: on a small disk of its own, filled up before the run.
  const fs::path disk = root_ / "small";
  fs::create_directories(disk);
  // The directory has to exist before the disk is mounted on it, and the host is copied only
  // afterwards, so that it lands on the 64 KiB disk. Where mounting is not possible the test is
  // skipped.
  SmallDisk small_disk(disk, 64 * 1024);
  if (!small_disk.mounted()) GTEST_SKIP() << "cannot mount a small disk here";
  // Four slots of a bundle. Message 3 has the third one, marked SOM2, whose text "old" the reply
  // would replace.
  const std::string bundle =
      "\x18SOM0\r\na\r\n\x18SOM1\r\nb\r\n\x18SOM2\r\nold\r\n\x18SOM3\r\nd\r\n";
  WriteFile(drive_ / "gt/netmail/gtmsgs/00001.mes", bundle);
  // gc=16 makes this a version 16 host, whose replies go into a bundle shared with other messages.
  // A write that breaks off there could damage texts that have nothing to do with the request.
  WriteFile(drive_ / "gt/mm/mm.cnf", "name=demo\r\ngc=16\r\n");
  fs::copy(drive_, disk / "c", fs::copy_options::recursive);
  // From here on the fixture points at the copy on the small disk, so the run and the checks below
  // use it and not the tree laid out first.
  drive_ = disk / "c";
  environment_["KOVISK_DRIVE_C"] = drive_.string();
  {
    // Writes blocks of 4096 bytes until one fails. The flush after each pushes it to the disk, so
    // a full disk shows in the stream's state and ends the loop. The enclosing braces close the
    // file before kovisk starts.
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) filler.flush();
  }
  const std::string control = ReadFile(drive_ / "gt/netmail/message.ctl");

  Result result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("(Msg # 3)\n\nDisk full in ReportErrorTrap\n"), std::string::npos)
      << result.output;
  // With control file and bundle both as before, the request still stands and a later run can
  // answer it.
  EXPECT_EQ(ReadFile(drive_ / "gt/netmail/message.ctl"), control);
  EXPECT_EQ(ReadFile(drive_ / "gt/netmail/gtmsgs/00001.mes"), bundle);
  // The same run for a scheduler that watches the status.
  Result watched = Run({"--exit-status"});
  EXPECT_EQ(watched.status, 1);
  // The same transcript a second time shows that the first run left the request open: an answered
  // one would no longer be listed.
  EXPECT_EQ(watched.output, result.output);
}

// GTMDIR.BBS may spell the netmail directory with "/", with "." and with more ".." than there are
// levels. Each spelling has to end at the same directory on drive C:, which the reply found there
// proves.
TEST_F(HostTree, NetmailDirectoryFromTheHostNeverLeavesTheDrive) {
  const std::string requests = ReadFile(drive_ / "gt/netmail/message.ctl");
  // ".." is worked out on the text, so a directory it takes back need not exist.
  for (std::string netmail :
       {"/GT/NETMAIL\\", "C:\\..\\..\\..\\GT\\.\\NETMAIL\\", "c:/NOSUCH/../../GT/NETMAIL\\"}) {
    // The console must repeat the directory exactly as it is written here; the cleaned form is
    // used for file access and is not shown.
    WriteFile(drive_ / "gt/gtmdir.bbs", "3 ~" + netmail + " Mail\r\n");
    // Each round answers the request, so the unanswered control file is put back before the next.
    // The old body is put back too, or the reply of the round before would satisfy the check.
    WriteFile(drive_ / "gt/netmail/message.ctl", requests);
    WriteFile(drive_ / "gt/netmail/gtmsgs/00003.msg", "old text\r\n");
    Result result = Run();
    EXPECT_NE(result.output.find("  NETMAIL = " + netmail + "\n"), std::string::npos) << netmail;
    EXPECT_NE(result.output.find("(Msg # 3)\n  DONE\n"), std::string::npos) << result.output;
    // rfind with position 0 matches at the start of the text alone, so this asks whether the file
    // begins with the report.
    EXPECT_EQ(ReadFile(drive_ / "gt/netmail/gtmsgs/00003.msg").rfind("An Echomail status", 0), 0u)
        << netmail;
  }
}

TEST_F(HostTree, DryRunChangesNoByteAndShowsWhatTheRunStores) {
  // Without the files the normal run would create.
  fs::remove(drive_ / "MAILOUT/GCONSOL.CTL");
  // First part: with both control files missing, a dry run has to treat them as empty and must not
  // create them, as the tree comparison shows.
  fs::remove(drive_ / "gt/netmail/message.ctl");
  auto empty_before = ReadTree(root_);
  Result empty = Run({"--dry-run"});
  EXPECT_EQ(ReadTree(root_), empty_before);
  EXPECT_NE(empty.output.find("  CONTROL = 0 entries\n"), std::string::npos);
  EXPECT_NE(empty.output.find("  SEARCHING:\n  DONE\n"), std::string::npos);

  // One record of five 16-bit words, low byte first: 0x0172 is 370, then 5, 1, 1, and 0x0164 is
  // 356. It stands for node 370/5, echo E01/001 and day 356. The length 10 is given because the
  // text contains NUL bytes.
  WriteFile(drive_ / "MAILOUT/GCONSOL.CTL", std::string("\x72\x01\x05\x00\x01\x00\x01\x00"
                                                        "\x64\x01",
                                                        10));
  WriteFile(drive_ / "gt/netmail/message.ctl", MessageRecord(3, "ECHOMAIL REPORT", 370, 5));
  auto before = ReadTree(root_);
  // Another run holds the message base: a preview takes no lock and does not wait for it.
  platform::RealFileSystem other_run({}, drive_.string());
  std::unique_ptr<platform::FileLock> held =
      other_run.LockExclusive("GT\\NETMAIL\\MESSAGE.CTL", std::chrono::milliseconds(0), nullptr);
  ASSERT_NE(held, nullptr);
  // A normal run waits up to 60 seconds for a held lock. Ending within 30 shows that the preview
  // did not wait, with room left for a slow machine.
  const auto start = std::chrono::steady_clock::now();
  Result preview = Run({"--dry-run"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // The real run further down needs this lock, so it is released first.
  held.reset();
  EXPECT_EQ(preview.status, 0);
  EXPECT_EQ(ReadTree(root_), before);
  // A saved transcript of a dry run cannot pass for a real one: standard error says so.
  EXPECT_EQ(preview.errors, "kovisk: dry run: no host file was changed\n");
  // A missing control file is said too, as a real run would make it.
  EXPECT_NE(empty.errors.find("kovisk: the control file \\MAILOUT\\GCONSOL.CTL was missing on "
                              "the current drive"),
            std::string::npos)
      << empty.errors;
  // The missing control file is told first and the dry-run line comes last, so the shorter error
  // text of the second preview has to be the end of this one.
  EXPECT_TRUE(empty.errors.ends_with(preview.errors)) << empty.errors;

  // The same request answered for real. The stored reply is then compared with what the preview
  // had shown.
  Run();
  std::string stored = ReadFile(drive_ / "gt/netmail/gtmsgs/00003.msg");
  std::string shown;
  // Rewrites the stored CRLF lines with "\n", the form in which the test holds console output.
  // Each round takes the text up to the next CRLF and goes on two bytes behind it.
  for (size_t start = 0; start < stored.size();) {
    size_t end = stored.find("\r\n", start);
    shown += stored.substr(start, end - start) + "\n";
    start = end + 2;
  }
  // The preview shows the stored text on the console, where ESC is a glyph.
  std::string glyph_shown = shown;
  glyph_shown.replace(glyph_shown.find('\x1b'), 1, "\u2190");
  EXPECT_NE(preview.output.find("\n\n" + glyph_shown), std::string::npos) << preview.output;
}

TEST_F(HostTree, ReportForFAndNonFNodes) {
  // E01/002 is private through its ";". Under BAG CONSOLIDATION 370/5 carries the F flag and 370/6
  // does not, which decides whether the private echo is listed to them.
  WriteFile(drive_ / "gt/routing.bbs",
            "MESSAGE DISTRIBUTION\r\nE01/001 -> 370/5, First\r\nE01/002 -> 370/5, ;Private\r\n"
            "END\r\nBAG CONSOLIDATION\r\n370/005 F\r\n370/006\r\n");
  auto before = ReadTree(root_);
  Result f_node = Run({"--report", "370/5"});
  Result other = Run({"--report", "370/6"});
  EXPECT_EQ(ReadTree(root_), before);
  EXPECT_NE(f_node.output.find("E01/002" + std::string(30, ' ') + "{Pvt} Private\n"),
            std::string::npos)
      << f_node.output;
  EXPECT_EQ(other.output.find("{Pvt} Private"), std::string::npos);
  EXPECT_NE(other.output.find("An Echomail status report for Sysop, the Sysop of 370/006:"),
            std::string::npos);
  // Being named under BAG CONSOLIDATION is enough to count as set up; the F flag affects the
  // private echoes and not this line.
  EXPECT_NE(other.output.find("    -You *ARE* set up for Bag Consolidation."), std::string::npos);
  // 370/6 is not in the nodelist, which standard error says; 370/5 is.
  EXPECT_EQ(other.errors,
            "kovisk: 370/006 is not in the nodelist C:\\GT\\NODELIST.BBS: the report is addressed "
            "to Sysop, the network's generic recipient\n");
  EXPECT_EQ(f_node.errors, "");
}

TEST_F(HostTree, ConsoleLinesEndAsTheSystemEndsThem) {
  // Started through RunProcess so that the output is seen with its line ends untouched.
  ProcessSpec spec{KOVISK_BINARY, {}, environment_, drive_.string()};
  Result raw = RunProcess(spec);
  // Reduces the line ends to "\n"; the loop below puts the system's own back. The round trip gives
  // the raw output again only if each line ended in kConsoleLineEnd.
  std::string expected = WithNewlines(raw.output);
  EXPECT_NE(expected.find("  SEARCHING:\n"), std::string::npos);
  std::string line_ended;
  for (char c : expected) {
    if (c == '\n') {
      line_ended += kConsoleLineEnd;
    } else {
      line_ended += c;
    }
  }
  EXPECT_EQ(raw.output, line_ended);
}

TEST_F(HostTree, ColoursOnlyOnATerminal) {
  if (!TerminalsAvailable()) {
    GTEST_SKIP() << "this system gives a child process no terminal the test can read";
  }
  Result piped = Run();
  EXPECT_EQ(piped.output.find('\x1b'), std::string::npos);
  // The piped run has answered the request, and without a new layout the terminal run would have
  // no Net/Node line to colour.
  LayOut();
  Result shown = Run({}, /*on_terminal=*/true);
  EXPECT_NE(shown.output.find("\x1b[97mKovisk Echo Report."), std::string::npos);
  EXPECT_NE(shown.output.find("\x1b[96m      Net/Node"), std::string::npos);
  // Host bytes never reach the terminal as control characters: the nodelist's ESC is a glyph.
  EXPECT_NE(shown.output.find("Ann \u2190[31mSmith"), std::string::npos);
  // The clear-screen sequence is expected on a terminal; the piped run above contains no ESC and
  // therefore none of it.
  EXPECT_NE(shown.output.find("\x1b[H\x1b[2J"), std::string::npos);
  // A sysop who turns colours off, or whose terminal says it is dumb, gets plain text there
  // too: no colour, no clear-screen, no bell.
  for (const auto& [name, value] : {std::pair{"NO_COLOR", "1"}, {"TERM", "dumb"}}) {
    LayOut();
    environment_[name] = value;
    Result plain = Run({}, /*on_terminal=*/true);
    EXPECT_NE(plain.output.find("Kovisk Echo Report."), std::string::npos) << name;
    // A search for any ESC at all covers colours, clear-screen and host bytes in one check.
    EXPECT_EQ(plain.output.find('\x1b'), std::string::npos) << name << "\n" << plain.output;
    EXPECT_EQ(plain.output.find('\a'), std::string::npos) << name;
  }
}

TEST_F(HostTree, OverviewColoursOnlyOnATerminal) {
  if (!TerminalsAvailable()) {
    GTEST_SKIP() << "this system gives a child process no terminal the test can read";
  }
  // An overview changes no host file, so both runs here can use the same tree without laying it
  // out again.
  Result shown = Run({"--overview"}, /*on_terminal=*/true);
  EXPECT_NE(shown.output.find("\x1b[91m370/005\x1b[97m  \x1b[92mAnn \u2190[31mSmith"),
            std::string::npos)
      << shown.output;
  EXPECT_NE(shown.output.find("\x1b[92mPERFECT"), std::string::npos);
  Result piped = Run({"--overview"});
  EXPECT_EQ(piped.output.find('\x1b'), std::string::npos);
  EXPECT_NE(piped.output.find("  370/005  Ann \u2190[31mSmith"), std::string::npos);
}

TEST_F(HostTree, HelpListsEveryVariable) {
  Result help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  // A hand-kept list: an option or variable that is added to the program is checked here only once
  // its name is put in.
  for (const char* name :
       {"GTPATH", "KOVISK_DRIVE_X", "KOVISK_MAINTAINER", "NO_COLOR", "SOURCE_DATE_EPOCH",
        "KOVISK_LOG", "KOVISK_CODEPAGE", "KOVISK_DOSBOX_CONF", "--quiet", "--log", "--codepage",
        "--dosbox-conf", "--show-drives", "--dry-run", "--report"}) {
    EXPECT_NE(help.output.find(name), std::string::npos) << name;
  }
  {
    const std::string shown = Run({"--version"}).output;
    EXPECT_TRUE(shown.starts_with("kovisk " KOVISK_VERSION
                                  "\nCopyright (C) 2026 kovisk developers\n"
                                  "License MIT"))
        << shown;
    EXPECT_TRUE(shown.ends_with("There is NO WARRANTY, to the extent permitted by law.\n"))
        << shown;
  }
}

// Every byte of the page is ASCII or part of a well-formed UTF-8 sequence, and no control
// character other than the line end appears.
bool CleanUtf8(const std::string& page) {
  for (size_t i = 0; i < page.size();) {
    unsigned char c = static_cast<unsigned char>(page[i]);
    // The lead byte gives the length of the sequence: 110xxxxx shifted right by 5 is 6 and means
    // two bytes, 1110xxxx gives 14 and means three, 11110xxx gives 30 and means four. 0xC7, for
    // example, starts a pair. A stray continuation byte matches none of them and gets 0.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Refuses a byte that cannot start a character, and a sequence that the end of the page cuts
    // off, which also keeps the loop below inside the text.
    if (length == 0 || i + length > page.size()) return false;
    // Tab is refused along with the other control characters; CR and LF pass here, and the caller
    // checks separately how they are paired.
    if (length == 1 && c < 0x20 && c != '\n' && c != '\r') return false;
    for (size_t k = 1; k < length; ++k) {
      // Continuation bytes have the form 10xxxxxx, so their top two bits are 2.
      if ((static_cast<unsigned char>(page[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

TEST_F(HostTree, OverviewPageShowsHostTextsAsTextOnly) {
  // Host texts with markup, quotes, an ampersand and bytes above 0x7F, placed where the page shows
  // them: the board's own name, a sysop's name and, in the routing file below, a conference
  // description.
  WriteFile(drive_ / "gt/nodelist.bbs",
            NodelistFileLine("370/500", "<i>T&J's</i> \x80\xE9", "Own Sysop") +
                NodelistFileLine("370/5", "Alpha", "<script>alert(1)</script> & \x80\x9B\xE1\xFF"));
  WriteFile(
      drive_ / "gt/routing.bbs",
      "MESSAGE DISTRIBUTION\r\nE01/001 -> 370/5, <img src=x> \"q\" &amp; \xAE\xAF\r\nEND\r\n");
  // The page lies beside the drive, not on it, so that the host's tree can be compared without it.
  const fs::path page = root_ / "page.html";
  auto before = ReadTree(root_);
  // Another run holds the message base: the overview takes no lock and does not wait for it.
  platform::RealFileSystem other_run({}, drive_.string());
  std::unique_ptr<platform::FileLock> held =
      other_run.LockExclusive("GT\\NETMAIL\\MESSAGE.CTL", std::chrono::milliseconds(0), nullptr);
  ASSERT_NE(held, nullptr);
  Result result = Run({"--overview", "--html", page.string()});
  held.reset();
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  // The console shows the same bytes as CP437 characters, the name cut to its column.
  EXPECT_NE(result.output.find("  370/005  <script>alert(1)</scri      1     0  E01/001      0"),
            std::string::npos)
      << result.output;
  // The console cuts the sysop's name to 22 characters, "<script>alert(1)</scri". The page holds
  // the name whole, so the escaped texts below are looked for at full length.
  const std::string html = ReadFile(page);
  auto after = ReadTree(root_);
  // The page is the one file the run may add; without it the tree must equal the old one.
  after.erase("page.html");
  EXPECT_EQ(after, before);

  EXPECT_TRUE(CleanUtf8(html));
  // Its lines end as the system's own text files do, and no other CR or LF is in it.
  const std::string_view end = platform::SystemLineEnd();
  std::string without_line_ends = html;
  // Takes out each line end of the system's own form. A lone LF on a system that writes CRLF, or a
  // CR that came from a host text, would be left over and found below.
  for (size_t at; (at = without_line_ends.find(end)) != std::string::npos;) {
    without_line_ends.erase(at, end.size());
  }
  EXPECT_EQ(without_line_ends.find_first_of("\r\n"), std::string::npos);
  EXPECT_TRUE(html.ends_with("</html>" + std::string(end)));
  // These are searched for in the whole page, so its own markup may not contain a script, an img
  // or an i element either.
  for (const char* markup : {"<script", "<img", "<i>", "alert(1)</"}) {
    EXPECT_EQ(html.find(markup), std::string::npos) << markup;
  }
  for (const char* shown : {"&lt;script&gt;alert(1)&lt;/script&gt; &amp; \u00c7\u00a2\u00df\u00a0",
                            "&lt;img src=x&gt; &quot;q&quot; &amp;amp; \u00ab\u00bb",
                            "<title>G-Bag overview of &lt;i&gt;T&amp;J&#39;s&lt;/i&gt; "
                            "\u00c7\u0398 (370/500), 12-23-2026</title>"}) {
    EXPECT_NE(html.find(shown), std::string::npos) << shown;
  }
}

TEST_F(HostTree, OverviewPageThatCannotBeWrittenTouchesNothing) {
  auto before = ReadTree(root_);
  struct Case {
    std::vector<std::string> arguments;
    // 2 stands for a command line that is refused before anything is shown, 1 for a page that
    // could not be written after the tables were.
    int status;
    std::string message;  // the start of standard error
  } cases[] = {
      {{"--html", "page.html"},
       2,
       "kovisk: --html goes with --overview only\nTry 'kovisk --help' for more information.\n"},
      {{"--dry-run", "--html=page.html"}, 2, "kovisk: --html goes with --overview only\n"},
      {{"--overview", "--html"}, 2, "kovisk: --html needs the file to write\n"},
      {{"--overview", "--html", (root_ / "no/such/page.html").string()},
       1,
       // The system's own words follow the message, where they say more.
       "kovisk: cannot write the page " + (root_ / "no/such/page.html").string() +
           ": Path not found"},
      {{"--overview", "--html=" + drive_.string()},
       1,
       "kovisk: cannot write the page " + drive_.string() + ": Path/File access error"},
      // A quiet run shows the tables it was asked for, and the failure after them.
      {{"--quiet", "--overview", "--html=" + (root_ / "no/page.html").string()},
       1,
       "kovisk: cannot write the page " + (root_ / "no/page.html").string() + ": Path not found"},
  };
  for (const Case& c : cases) {
    Result result = Run(c.arguments);
    const std::string shown = c.arguments.back();
    EXPECT_EQ(result.status, c.status) << shown;
    // Only the start is compared, as usage errors go on with a pointer to --help and write errors
    // with the system's own words.
    EXPECT_EQ(result.errors.substr(0, c.message.size()), c.message) << shown;
    // On a system without drive letters the wording of the error is known, so it is checked in
    // full here.
    if (!kSystemHasDriveLetters && c.message.ends_with("Path not found")) {
      EXPECT_NE(result.errors.find("Path not found (No such file or directory)\n"),
                std::string::npos)
          << result.errors;
    }
    if (c.status == 2) {
      EXPECT_EQ(result.output, "") << shown;
    } else {
      // The tables were shown; the run did not come to its end.
      EXPECT_NE(result.output.find("  OVERVIEW: 1 nodes, 1 conferences\n"), std::string::npos);
      // "DONE" marks a run that came to its end, so a failed page must not be followed by it,
      // although the tables above it are complete.
      EXPECT_EQ(result.output.find("  DONE"), std::string::npos) << shown;
    }
    EXPECT_EQ(ReadTree(root_), before) << shown;
  }

  // An existing page is replaced whole, and nothing else is left beside it.
  const fs::path page = root_ / "page.html";
  WriteFile(page, "old page");
  Result replaced = Run({"--overview", "--html=" + page.string()});
  EXPECT_EQ(replaced.status, 0);
  EXPECT_EQ(ReadFile(page).rfind("<!DOCTYPE html>" + std::string(platform::SystemLineEnd()), 0),
            0u);
  // With the page itself left out, a temporary file that had stayed beside it would make the trees
  // differ.
  auto after = ReadTree(root_);
  after.erase("page.html");
  EXPECT_EQ(after, before);
}

TEST_F(HostTree, RunFromOutsideEveryDriveTakesTheDriveOfGtpath) {
  // As cron starts it: in the home directory, with GTPATH and the drive mapping only.
  working_directory_ = root_;
  // The routing and version files are named by a full path under GTPATH, but \MAILOUT\GCONSOL.CTL
  // names no drive. Finding its one entry from outside the drive shows that the drive of GTPATH
  // was taken as the current one.
  Result outside = Run();
  EXPECT_NE(outside.output.find("  CONTROL = 1 entries\n"), std::string::npos) << outside.output;
  EXPECT_NE(outside.output.find("(Msg # 3)\n  DONE\n"), std::string::npos) << outside.output;
  EXPECT_NE(ReadFile(drive_ / "gt/netmail/gtmsgs/00003.msg").find("E01/001   Yes"),
            std::string::npos);
}

// The console keeps to the host program's short messages. The same failure is explained on
// standard error with the DOS path, the host path and a remedy, and the two are checked side by
// side.
TEST_F(HostTree, FailuresNameTheirFilesAndWhatToDoOnStandardError) {
  struct Case {
    const char* name;
    std::function<void(HostTree&)> change;
    std::string console_tail;
    std::vector<std::string> hints;
    // The case needs host paths that are no DOS texts, as POSIX systems have them.
    bool posix_paths = false;
  } cases[] = {
      {"drive not mapped",
       [](HostTree& t) { t.environment_.erase("KOVISK_DRIVE_C"); },
       "Unable to identify version of GT!\n",
       {"kovisk: Path not found in ReadVersionText: C:\\GT\\MM\\MM.CNF\n",
        "kovisk:   drive C: is not mapped: set KOVISK_DRIVE_C"},
       true},
      {"GTMDIR.BBS missing",
       [](HostTree& t) { fs::remove(t.drive_ / "gt/gtmdir.bbs"); },
       "\nFile not found in FindNetmailDirectory\n",
       {"kovisk: File not found in FindNetmailDirectory: C:\\GT\\GTMDIR.BBS\n",
        "kovisk:   host path " + fs::path(drive_ / "gt/GTMDIR.BBS").make_preferred().string() +
            "\n",
        "kovisk:   the file"}},
      {"outside every drive, GTPATH on a host path",
       [](HostTree& t) {
         // Leaves no way to tell the current drive: the working directory is outside the drive,
         // and GTPATH is a host path without a drive letter.
         t.working_directory_ = t.root_;
         t.environment_["GTPATH"] = (t.drive_ / "gt").string();
       },
       "\nPath not found in LoadControlTable\n",
       {"kovisk: Path not found in LoadControlTable: \\MAILOUT\\GCONSOL.CTL\n",
        "kovisk:   no mapped drive holds the working directory, nor GTPATH, so the current "
        "drive is the host root /: start kovisk inside drive C:, or set GTPATH to a path on a "
        "mapped drive\n"},
       true},
  };
  // Where names ignore case, a host path shows the case the DOS text gives.
  const auto shown = [](std::string text) {
    // A system without drive letters shows host paths in their real case, so the texts are
    // compared unchanged there. Otherwise both sides are put in lower case before the search.
    if (!kSystemHasDriveLetters) return text;
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
  };
  for (const Case& c : cases) {
    if (c.posix_paths && kSystemHasDriveLetters) continue;
    LayOut();
    // The third case moves the working directory. It is cleared in each round before the case's
    // own change, so that a case begins at the default whatever ran before it.
    working_directory_.clear();
    c.change(*this);
    Result result = Run();
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_TRUE(result.output.ends_with(c.console_tail)) << c.name << "\n" << result.output;
    // The hints are searched for one by one, so other lines may stand between them.
    for (const std::string& hint : c.hints) {
      EXPECT_NE(shown(result.errors).find(shown(hint)), std::string::npos) << c.name << "\n"
                                                                           << result.errors;
    }
  }
  // A run that ends well says nothing on standard error.
  LayOut();
  // The loop's last case may have left the run outside the drive; this puts it back for the run
  // that has to stay silent.
  working_directory_.clear();
  EXPECT_EQ(Run().errors, "");
}

TEST_F(HostTree, ARunThatWaitsForAnotherSaysSoAndGoesOnWhenItEnds) {
  // A run of this form holds the netmail directory's lock and the file's; a run of an earlier
  // version, or a program of the host, the file's alone.
  // Windows locks no directory: there a run of this form holds the file's lock too, and the
  // two cannot be told apart.
  const std::string file_lock =
      "kovisk: waiting for the lock on C:\\GT\\NETMAIL\\MESSAGE.CTL, which another program "
      "holds: ";
  const struct {
    // Taken in this order, the directory's lock before the file's. Holding the file alone makes
    // the run word its wait differently where directories can be locked.
    std::vector<const char*> held;
    std::string said;
  } cases[] = {
      {{"GT\\NETMAIL\\", "GT\\NETMAIL\\MESSAGE.CTL"},
       kSystemHasDriveLetters
           ? file_lock +
                 "another kovisk run, or a program of the host that locks the file (up to 60 s)"
           : "kovisk: waiting for another kovisk run to finish (up to 60 s)"},
      {{"GT\\NETMAIL\\MESSAGE.CTL"},
       file_lock +
           (kSystemHasDriveLetters
                ? "another kovisk run, or a program of the host that locks the file"
                : "a kovisk run of an earlier version, or a program of the host that "
                  "locks the file") +
           " (up to 60 s)"},
  };
  for (const auto& c : cases) {
    LayOut();
    platform::RealFileSystem other_run({}, drive_.string());
    std::vector<std::unique_ptr<platform::FileLock>> held;
    for (const char* path : c.held) {
      // A wait of zero: the lock is had at once or not at all, and the check below stops the test
      // if it is not.
      held.push_back(other_run.LockExclusive(path, std::chrono::milliseconds(0), nullptr));
      ASSERT_NE(held.back(), nullptr) << path;
    }
    ProcessSpec spec;
    spec.program = KOVISK_BINARY;
    spec.environment = environment_;
    spec.working_directory = drive_.string();
    // Releases the locks as soon as the run says that it waits. The run can then go on well within
    // its 60 seconds, and locks still held afterwards mean that the message never came.
    spec.watch = [&](const RunningProcess&, const std::string& output) {
      // Line ends as the system writes them: the text alone is looked for.
      if (output.find(c.said) != std::string::npos) held.clear();
    };
    Result result = RunProcess(spec);
    EXPECT_TRUE(held.empty()) << result.output;
    // Looking for the line directly between "SEARCHING:" and the request's line also shows that
    // nothing else was said in between.
    const std::string output = WithNewlines(result.output);
    // Said once, after the line the run waits at; then the run goes on.
    EXPECT_NE(output.find("  SEARCHING:\n" + c.said + "\n      Net/Node: 370/005"),
              std::string::npos)
        << output;
    EXPECT_TRUE(output.ends_with("  DONE\n")) << output;
  }
}

// kovisk --watch answers a request of the host's event, which the test writes as the DOS side
// does (a DOS program cannot run here), and keeps running until it is stopped.
TEST_F(HostTree, TheWatcherAnswersARequestOfTheHostsEvent) {
  const fs::path handoff = drive_ / "gt" / "KOVISK.RUN";
  // The hand-over text as the DOS side writes it, with GO as its last line. The id 42 comes back
  // in the answer, DIR gives the directory, and ARG the text that the run gets as its argument.
  const std::string request = "KOVISK RUN 1\r\nID 42\r\nWAIT 600\r\nDIR C:\\GT\r\nARG 15\r\nGO\r\n";
  ProcessSpec spec;
  spec.program = KOVISK_BINARY;
  spec.arguments = {"--watch"};
  spec.environment = environment_;
  // The watcher starts outside the drive; the directory for the run comes from the request.
  spec.working_directory = root_.string();
  bool requested = false, stopped = false;
  // Two steps driven by the watcher's own output. The request is written once the watcher says it
  // is looking for one, and the watcher is stopped once it says it has answered. The flags keep
  // each step from being repeated as more output arrives.
  spec.watch = [&](const RunningProcess& running, const std::string& output) {
    if (!requested && output.find("for the host's event") != std::string::npos) {
      requested = true;
      WriteFile(handoff, request);
    }
    if (requested && !stopped && output.find("answered the request 42") != std::string::npos) {
      stopped = true;
      StopProcess(running);
    }
  };
  const Result result = RunProcess(spec);
  // If the answer never came, nothing was stopped on purpose and the file checks below would only
  // confuse, so the test ends here with the output.
  ASSERT_TRUE(stopped) << result.output;
  const std::string answer = ReadFile(handoff);
  EXPECT_TRUE(answer.starts_with("KOVISK ANSWER 1\r\nID 42\r\n")) << answer;
  // The host's own bytes, in the colours of a DOS console's ANSI driver; an escape in a host
  // text is shown as "?", so that no nodelist line can send the DOS console a sequence.
  EXPECT_NE(answer.find("\x1b[1;32mAnn ?[31mSmith\x1b[1;37m"), std::string::npos) << answer;
  // The last line repeats the id and gives the status and its word, here 0 and DONE.
  EXPECT_TRUE(answer.ends_with("\r\n\x1b[1;33m  DONE\x1b[0m\r\nEND 42 0 DONE\r\n")) << answer;
  // The body file has changed, so the watcher really ran the request on the host and did not
  // merely write an answer.
  EXPECT_NE(ReadFile(drive_ / "gt/netmail/gtmsgs/00003.msg"), "old text\r\n");
  const std::string said = WithNewlines(result.output);
  EXPECT_NE(said.find("kovisk: took the request 42 (DIR C:\\GT, text \"15\")\n"), std::string::npos)
      << said;
}

// The README's overview is what the command it names shows on the sample host it names.
TEST_F(HostTree, TheReadmesOverviewIsWhatItsCommandShows) {
  const std::string readme = ReadFile(fs::path(KOVISK_SOURCE_DIR) / "README.md");
  const size_t section = readme.find("### Every node at a glance");
  ASSERT_NE(section, std::string::npos);
  // The search begins at the section's heading, so that a similar command elsewhere in the README
  // is not picked up.
  const size_t date_at = readme.find("laid out with `--date ", section);
  const size_t command = readme.find("\n$ SOURCE_DATE_EPOCH=", section);
  ASSERT_NE(date_at, std::string::npos);
  ASSERT_NE(command, std::string::npos);
  // The text searched for is 22 characters long, up to and including the blank after --date; the
  // ten characters behind it are the date.
  const std::string date = readme.substr(date_at + 22, 10);
  const size_t epoch_at = command + std::string("\n$ SOURCE_DATE_EPOCH=").size();
  // The value runs up to the next blank, where the rest of the command begins.
  const std::string epoch = readme.substr(epoch_at, readme.find(' ', epoch_at) - epoch_at);
  const size_t block_end = readme.find("\n```", command);
  ASSERT_NE(block_end, std::string::npos);

  // The fixture's small host gives way to the sample host, which is built in the same place, so
  // the drive mapping of the environment still fits.
  fs::remove_all(drive_);
  ProcessSpec build;
  build.program = KOVISK_SAMPLE_HOST_BINARY;
  build.arguments = {"build", drive_.string(), "--date", date};
  ASSERT_EQ(RunProcess(build).status, 0);
  environment_["SOURCE_DATE_EPOCH"] = epoch;
  const std::string shown = Run({"--overview"}).output;
  // Starts one character behind the match, at the "$", so that the command is the first line and
  // can be dropped below.
  std::istringstream lines(readme.substr(command + 1, block_end - command - 1));
  std::string line;
  std::getline(lines, line);  // the command
  int compared = 0;
  while (std::getline(lines, line)) {
    // A line with "..." marks where the README shortens the output and has no counterpart to
    // compare.
    if (line.find("...") != std::string::npos) continue;
    // Each line has to occur whole up to its line end; the order of the lines is not checked.
    EXPECT_NE(shown.find(line + "\n"), std::string::npos) << line << "\n" << shown;
    ++compared;
  }
  // Guards against a block that is empty or almost wholly shortened, for which the loop would
  // compare next to nothing and pass.
  EXPECT_GT(compared, 10);
}

TEST_F(HostTree, ShowDrivesSaysWhatIsWrongWithTheMapping) {
  // Before anything is broken, the check must give status 0 and say nothing on standard error.
  EXPECT_EQ(Run({"--show-drives"}).status, 0);
  EXPECT_EQ(Run({"--show-drives"}).errors, "");
  // Whether the host's event list can hand its runs over is a note, not a failure.
  WriteFile(drive_ / "gt" / "kovisk.com", "\xe9");
  const Result with_program = Run({"--show-drives"});
  EXPECT_EQ(with_program.status, 0);
  EXPECT_TRUE(with_program.output.ends_with(
      "GTPATH=C:\\GT   (environment)\n"
      "KOVISK.COM is in C:\\GT\\: the host's event list can hand its runs to kovisk --watch\n"))
      << with_program.output;
  // Removed again so that the cases below start without the program.
  fs::remove(drive_ / "gt" / "kovisk.com");
  struct Case {
    const char* name;
    std::function<void(HostTree&)> change;
    std::string says;
  } cases[] = {
      {"a drive mapped to a missing directory",
       [](HostTree& t) { t.environment_["KOVISK_DRIVE_D"] = (t.root_ / "none").string(); },
       "kovisk: drive D: is mapped to " + (root_ / "none").string() + ", which does not exist"},
      {"a drive mapped to a file",
       [](HostTree& t) {
         // A path that exists but is a file, to be told apart from the missing directory of the
         // case before.
         t.environment_["KOVISK_DRIVE_D"] = (t.drive_ / "gt/routing.bbs").string();
       },
       ", which is no directory: set KOVISK_DRIVE_D"},
      {"GTPATH without GT", [](HostTree& t) { t.environment_["GTPATH"] = "C:\\NOGT"; },
       "kovisk: Path not found in ReadVersionText: C:\\NOGT\\MM\\MM.CNF\n"},
      {"GTPATH on no mapped drive", [](HostTree& t) { t.environment_["GTPATH"] = "Q:\\GT"; },
       "drive Q: is not mapped"},
      {"GTPATH not set", [](HostTree& t) { t.environment_.erase("GTPATH"); },
       "kovisk: GTPATH is not set"},
      // cmd's "set GTPATH=C:\GT && ..." keeps the blank.
      {"GTPATH with a blank at its end", [](HostTree& t) { t.environment_["GTPATH"] = "C:\\GT "; },
       "kovisk: Path not found in ReadVersionText: \"C:\\GT \\MM\\MM.CNF\"\n"},
  };
  for (const Case& c : cases) {
    // The remark about Q: is expected only where drive letters are not the system's own.
    if (kSystemHasDriveLetters && c.says.find("drive Q:") != std::string::npos) continue;
    LayOut();
    c.change(*this);
    Result result = Run({"--show-drives"});
    // Unlike a normal run, --show-drives reports a faulty mapping in its status without being
    // asked to.
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_NE(result.errors.find(c.says), std::string::npos) << c.name << "\n" << result.errors;
  }
  // Uses the environment that the last case of the table left behind, GTPATH with a blank at its
  // end. That case has to stay the last one. The quotes in the output make the blank visible.
  EXPECT_NE(Run({"--show-drives"}).output.find("GTPATH=\"C:\\GT \"   (environment)\n"),
            std::string::npos);
}

TEST_F(HostTree, ControlBytesOfAHostPathNeverReachStandardError) {
  if (kSystemHasDriveLetters) GTEST_SKIP() << "names here cannot hold control bytes";
  // A directory name with an ESC sequence and a bell in it, both legal in POSIX names. When shown,
  // each control byte has to become "?", which gives "c?[31m?".
  const fs::path drive = root_ / "c\x1b[31m\a";
  fs::rename(drive_, drive);
  environment_["KOVISK_DRIVE_C"] = drive.string();
  working_directory_ = drive;
  // Provokes a failure whose hint names the host path, as a run that ends well would print no path
  // at all.
  fs::remove(drive / "gt/gtmdir.bbs");
  Result result = Run();
  EXPECT_NE(result.errors.find("kovisk:   host path " + (root_ / "c?[31m?/gt/GTMDIR.BBS").string() +
                               "\n"),
            std::string::npos)
      << result.errors;
  EXPECT_EQ(result.errors.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.errors.find('\a'), std::string::npos);
}

TEST_F(HostTree, QuietIsSilentUnlessARequestIsAnsweredOrSomethingGoesWrong) {
  auto before = ReadTree(root_);
  Result loud = Run();
  // Puts the unanswered request back, so that the quiet run has the same work as the loud one and
  // their outputs can be compared.
  WriteTree(root_, before);
  Result quiet = Run({"--quiet"});
  EXPECT_EQ(quiet.status, 0);
  // Once a request is answered, --quiet holds nothing back: the whole transcript appears, not just
  // the line of the answer.
  EXPECT_EQ(quiet.output, loud.output);
  EXPECT_EQ(quiet.errors, "");
  // Now the request is answered: the next run has nothing to say.
  Result silent = Run({"--quiet"});
  EXPECT_EQ(silent.output, "");
  EXPECT_EQ(silent.errors, "");
  // A failure shows everything, with the hint on standard error.
  fs::remove(drive_ / "gt/routing.bbs");
  Result failed = Run({"--quiet"});
  // The failure comes while the tables are loaded, before any request is looked at, and still
  // brings out what a quiet run would otherwise keep to itself.
  EXPECT_TRUE(failed.output.ends_with("\nFile not found in LoadEchoTable\n")) << failed.output;
  EXPECT_NE(failed.errors.find("C:\\GT\\ROUTING.BBS"), std::string::npos) << failed.errors;
}

// The log's lines with the process id taken out; each must end as the system ends lines.
std::vector<std::string> LogLines(const fs::path& log) {
  std::vector<std::string> lines;
  const std::string text = ReadFile(log);
  const std::string_view end = platform::SystemLineEnd();
  // Steps from line end to line end by the length of the system's own form, which may be one or
  // two characters.
  for (size_t start = 0, stop; start < text.size(); start = stop + end.size()) {
    stop = text.find(end, start);
    // A log whose last line is not ended would run together with the next entry, so this is
    // reported as a failure and the rest is left out.
    if (stop == std::string::npos) {
      ADD_FAILURE() << "the last line has no line end: " << text.substr(start);
      break;
    }
    const std::string line = text.substr(start, stop - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    // The mark, the date and the time take 18 characters, as in "+ 23 Dec 13:05:07 ", so the
    // bracket with the process id opens at index 18.
    size_t open = line.find('['), close = line.find("] ");
    EXPECT_TRUE(open == 18 && close != std::string::npos) << line;
    for (size_t i = open + 1; i < close; ++i) EXPECT_TRUE(isdigit(line[i])) << line;
    // Drops the digits, which differ from run to run: "[123] begin" becomes "[] begin", the form
    // in which the expected lines are written.
    lines.push_back(line.substr(0, open) + "[]" + line.substr(close + 1));
  }
  return lines;
}

TEST_F(HostTree, LogsStartEndAnswersAndFailures) {
  const fs::path log = root_ / "logs/kovisk.log";
  fs::create_directories(log.parent_path());
  // The sysop's name holds a bell and a line feed. The log has to show both as glyphs, or the line
  // feed would split the entry in two.
  WriteFile(drive_ / "gt/nodelist.bbs", NodelistFileLine("370/500", "Demo BBS", "Own Sysop") +
                                            NodelistFileLine("370/5", "Alpha", "\x80\x9e\x07\n"));
  // An entry from before the runs. It must still be the first line at the end, which shows that
  // kovisk appends to the log.
  WriteFile(log, "+ 22 Dec 10:00:00 [12] earlier line of another program" +
                     std::string(platform::SystemLineEnd()));
  Result dry = Run({"--dry-run", "--log", log.string()});
  // No log is named yet, neither by option nor by variable, so this run must leave no line behind.
  // It supplies the transcript for the comparison with the quiet run.
  Result loud = Run();
  EXPECT_EQ(dry.errors, "kovisk: dry run: no host file was changed\n");
  environment_["KOVISK_LOG"] = log.string();
  // The request was answered by the plain run; lay it out again and answer it with the log.
  const std::string control = (drive_ / "gt/netmail/message.ctl").string();
  WriteFile(control,
            MessageRecord(2, "Hello", 370, 5) + MessageRecord(3, "ECHOMAIL REPORT", 370, 5));
  Result logged = Run({"--quiet"});
  EXPECT_EQ(logged.output, loud.output);
  fs::remove(drive_ / "gt/routing.bbs");
  Run({"--log=" + log.string()});
  // A start-up message says why too: the log is all an unwatched run leaves.
  environment_["GTPATH"] = "D:\\GT";
  Run({"--log=" + log.string()});
  // Four runs were logged: the preview, the answered one, the one without ROUTING.BBS and the one
  // with GTPATH on D:. Each has a begin and an end line, failed or not. Failures start with "!",
  // and the preview logs no answer.
  EXPECT_EQ(LogLines(log),
            (std::vector<std::string>{
                "+ 22 Dec 10:00:00 [] earlier line of another program",
                "+ 23 Dec 13:05:07 [] begin, kovisk " KOVISK_VERSION ", dry run",
                "+ 23 Dec 13:05:07 [] end, kovisk " KOVISK_VERSION,
                "+ 23 Dec 13:05:07 [] begin, kovisk " KOVISK_VERSION,
                // Host bytes as the console shows them: no byte ends or forges a line.
                "+ 23 Dec 13:05:07 [] answered 370/005 \u00c7\u20a7\u2022\u25d9, msg #3",
                "+ 23 Dec 13:05:07 [] end, kovisk " KOVISK_VERSION,
                "+ 23 Dec 13:05:07 [] begin, kovisk " KOVISK_VERSION,
                "! 23 Dec 13:05:07 [] File not found in LoadEchoTable: C:\\GT\\ROUTING.BBS; host "
                "path " +
                    // A system that finds names in any case keeps the DOS text's.
                    (drive_ / (kSystemHasDriveLetters ? "GT" : "gt") / "ROUTING.BBS").string() +
                    "; the file is missing: check its name, GTPATH and the drive mapping",
                "+ 23 Dec 13:05:07 [] end, kovisk " KOVISK_VERSION,
                "+ 23 Dec 13:05:07 [] begin, kovisk " KOVISK_VERSION,
                "! 23 Dec 13:05:07 [] Unable to identify version of GT! -- Path not found in "
                "ReadVersionText: D:\\GT\\MM\\MM.CNF; drive D: is not mapped: set "
                "KOVISK_DRIVE_D to the directory that stands for it",
                "+ 23 Dec 13:05:07 [] end, kovisk " KOVISK_VERSION,
            }));
}

TEST_F(HostTree, ALogThatCannotBeWrittenNeverStopsTheRun) {
  // Both runs are previews, so the second finds the same request and its transcript can be
  // compared with the first.
  Result loud = Run({"--dry-run"});
  // Names a directory as the log, which cannot be opened for writing on any system. The failure is
  // one line on standard error and changes neither the status nor the transcript.
  Result result = Run({"--dry-run", "--log", root_.string()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, loud.output);
  EXPECT_EQ(result.errors, "kovisk: cannot write the log " + root_.string() +
                               ": Path/File access error (Is a directory); the run goes on "
                               "without it\n"
                               "kovisk: dry run: no host file was changed\n");
}

TEST_F(HostTree, CodePage866ShowsACyrillicSysopNameOnTheConsoleAndInTheLog) {
  // "Иван Петров" in CP866.
  const std::string name = "\x88\xa2\xa0\xad \x8f\xa5\xe2\xe0\xae\xa2";
  WriteFile(drive_ / "gt/nodelist.bbs", NodelistFileLine("370/500", "Demo BBS", "Own Sysop") +
                                            NodelistFileLine("370/5", "Alpha", name));
  auto before = ReadTree(root_);
  Result cp437 = Run({"--dry-run"});
  EXPECT_NE(cp437.output.find("370/005 -> \u00ea\u00f3\u00e1\u00a1 \u00c5\u00d1\u0393\u03b1"),
            std::string::npos)
      << cp437.output;
  const fs::path log = root_ / "kovisk.log";
  Result cp866 = Run({"--codepage", "866", "--log", log.string()});
  EXPECT_NE(
      cp866.output.find("370/005 -> \u0418\u0432\u0430\u043d \u041f\u0435\u0442\u0440\u043e\u0432"),
      std::string::npos)
      << cp866.output;
  EXPECT_EQ(LogLines(log).at(1),
            "+ 23 Dec 13:05:07 [] answered 370/005 \u0418\u0432\u0430\u043d "
            "\u041f\u0435\u0442\u0440\u043e\u0432, msg #3");
  // The files keep the host's bytes.
  EXPECT_NE(ReadFile(drive_ / "gt/netmail/gtmsgs/00003.msg").find("report for " + name + ","),
            std::string::npos);
  // The variable does the same; a page kovisk does not know is a usage error.
  WriteTree(root_, before);
  environment_["KOVISK_CODEPAGE"] = "866";
  EXPECT_EQ(Run().output, cp866.output);
  // The variable still holds the valid 866 at this point, so the refusal comes from the option's
  // value.
  EXPECT_EQ(Run({"--codepage=1251"}).status, 2);
  environment_["KOVISK_CODEPAGE"] = "1251";
  Result bad = Run();
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.output, "");
  // The message names the variable, not --codepage, so that the user looks in the right place.
  EXPECT_EQ(bad.errors, "kovisk: KOVISK_CODEPAGE needs 437, 850, 852 or 866\n");
}

TEST_F(HostTree, DrivesFromADosboxConfiguration) {
  // The blank in the folder's name makes the quotes round the mount path necessary and tests that
  // they are read.
  fs::create_directories(root_ / "home/dos c");
  fs::rename(drive_, root_ / "home/dos c/c");
  drive_ = root_ / "home/dos c/c";
  // The directory for "mount d d". It lies beside the configuration, from where kovisk takes a
  // relative mount path.
  fs::create_directories(root_ / "conf/d");
  // Drive C: as a sysop writes it, with "\" on Windows; drive E: with "/" on either system.
  const std::string c_mount = drive_.string();
  const std::string e_dir = (root_ / "home").generic_string();
  const std::string conf = (root_ / "conf" / "dosbox.conf").string();
  // The remarks expected below count these lines: the heading is 1, the three mounts are 2 to 4,
  // imgmount is 5 and SET is 6.
  WriteFile(conf,
            "[autoexec]\n"
            "mount c \"" +
                c_mount +
                "\" -freesize 1024\n"
                "mount d d\n"
                "mount e " +
                e_dir +
                "\n"
                "imgmount f cd.iso -t iso\n"
                "SET GTPATH=C:\\GT\n");
  // With the variable for C: and GTPATH both gone, whatever is shown has to come from the
  // configuration.
  environment_.erase("KOVISK_DRIVE_C");
  environment_.erase("GTPATH");
  const std::string d_dir = (root_ / "conf" / "d").string();
  Result shown = Run({"--dosbox-conf", conf, "--show-drives"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_TRUE(shown.output.starts_with(
      "C: " + drive_.string() + "   (" + conf + ")\n" + "D: " + d_dir + "   (" + conf + ")\n" +
      "E: " + e_dir + "   (" + conf + ")\n" + "GTPATH=C:\\GT   (" + conf + ")\n" +
      "KOVISK.COM is not in C:\\GT\\: to run kovisk from the host's event list, copy it there "
      "from "))
      << shown.output;
  // The remarks come in the order of the lines. The mount of C: is followed although one of its
  // options is skipped, and the image mount leaves F: out of the list above.
  EXPECT_EQ(shown.errors,
            "kovisk: " + conf + ":2: mount option -freesize 1024 is not needed; skipped\n" +
                "kovisk: " + conf + ":3: the mount path d is relative: kovisk takes it from " +
                "this file's folder (" + d_dir + "), DOSBox from the directory it is started " +
                "in; write the full path to be sure: mount d " + d_dir + "\n" + "kovisk: " + conf +
                ":5: imgmount is not followed (only directory mounts are); skipped\n");
  // GTPATH set but empty stands for no GTPATH: the configuration's is taken.
  environment_["GTPATH"] = "";
  EXPECT_NE(
      Run({"--dosbox-conf", conf, "--show-drives"}).output.find("GTPATH=C:\\GT   (" + conf + ")\n"),
      std::string::npos);
  environment_.erase("GTPATH");
  // KOVISK_DRIVE_X wins over the configuration.
  environment_["KOVISK_DRIVE_D"] = drive_.string();
  // From here on the variable names the configuration, so the next run reads it without the
  // option; its source label shows which of the two settings for D: won.
  environment_["KOVISK_DOSBOX_CONF"] = conf;
  EXPECT_NE(Run({"--show-drives"}).output.find("D: " + drive_.string() + "   (KOVISK_DRIVE_D)\n"),
            std::string::npos);
  // A run with the configuration's mapping and GTPATH only, from outside every drive, and
  // from a folder beside the configuration, which is named relative to it.
  for (const fs::path& start : {root_, root_ / "conf" / "d"}) {
    working_directory_ = start;
    // The second start directory is conf/d, from where "../dosbox.conf" is the same file. The
    // relative mount in it must still be taken from the configuration's folder.
    Result run = Run({"--dosbox-conf", start == root_ ? conf : "../dosbox.conf"});
    EXPECT_NE(run.output.find("(Msg # 3)\n  DONE\n"), std::string::npos) << run.output;
    // Puts the request back, since the run has just answered it and the next start directory needs
    // one to answer.
    WriteFile(drive_ / "gt/netmail/message.ctl",
              MessageRecord(2, "Hello", 370, 5) + MessageRecord(3, "ECHOMAIL REPORT", 370, 5));
  }
  // A configuration that cannot be read is a command line kovisk cannot take.
  Result missing = Run({"--dosbox-conf=" + (root_ / "none.conf").string()});
  // Refused like a usage error, before the banner, instead of running on without the drives.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.output, "");
}

TEST_F(HostTree, UsageErrorsGoToStandardErrorWithStatus2AndTouchNothing) {
  auto before = ReadTree(root_);
  const struct {
    std::vector<std::string> arguments;
    // The text between "kovisk: " and the line end. The pointer to --help that follows is the same
    // for each case and is added in the check.
    std::string problem;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--dryrun"}, "unknown option --dryrun; did you mean --dry-run?"},
      {{"--quiet", "--reprot=370/5"}, "unknown option --reprot=370/5; did you mean --report?"},
      {{"--report=370"},
       "--report cannot read the address 370: write it as NET/NODE, for example 370/5 or "
       "2:370/5@fidonet"},
      {{"--report", "370/5.1"},
       "--report 370/5.1 names point 1 of 370/5, and the host keeps nodes only: give 370/5"},
      {{"ROUTE2.BBS", "--quiet"}, "options come before the routing file: --quiet"},
      {{"--dry-run", "--report", "370/5"}, "--dry-run and --report exclude each other"},
      {{"--report"}, "--report needs the node's address as NET/NODE, for example 370/5"},
      {{"--exit-status=1"}, "--exit-status takes no value"},
  };
  for (const auto& c : cases) {
    Result result = Run(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments[0];
    EXPECT_EQ(result.output, "") << c.arguments[0];
    // The problem and where to read more; the usage text itself would scroll it away.
    EXPECT_EQ(result.errors,
              "kovisk: " + c.problem + "\nTry 'kovisk --help' for more information.\n")
        << c.arguments[0];
  }
  environment_["KOVISK_EXIT_STATUS"] = "yes";
  // A wrong value in the environment is refused even when the command line itself is in order.
  Result setting = Run({"--dry-run"});
  EXPECT_EQ(setting.status, 2);
  EXPECT_EQ(setting.output, "");
  EXPECT_EQ(setting.errors, "kovisk: KOVISK_EXIT_STATUS needs 1 (on), or 0 or nothing (off)\n");
  // Compared once for all the refused runs above, as none of them may change a file.
  EXPECT_EQ(ReadTree(root_), before);
  // The wrong value would make the reports below fail as well.
  environment_.erase("KOVISK_EXIT_STATUS");
  // --opt=value is the same as --opt value, and the address may be written in full.
  const std::string report = Run({"--report", "370/5"}).output;
  EXPECT_NE(report.find("  REPORT FOR 370/005 -> "), std::string::npos) << report;
  // A zone, leading zeros, a domain and point 0 all lead to the same node. Point 0 is the node
  // itself, whereas the table above has point 1 refused.
  for (const char* address : {"370/5", "2:370/5", "370/005.0", "2:370/5.0@fidonet"}) {
    EXPECT_EQ(Run({std::string("--report=") + address}).output, report) << address;
  }
}

TEST_F(HostTree, ArgumentSetsTheVersionOrNamesTheRoutingFile) {
  // Two echoes, while the normal routing file has one, so the number in the ECHOES line tells
  // which file was read.
  WriteFile(drive_ / "gt/route2.bbs",
            "MESSAGE DISTRIBUTION\r\nE01/001 -> 370/5, First\r\nE02/001 -> 370/5, Second\r\n"
            "END\r\n");
  // With both versions in the file, the arguments 15 and 16 each agree with it once and contradict
  // it once, which shows that the argument wins.
  for (const char* file_version : {"15", "16"}) {
    WriteFile(drive_ / "gt/mm/mm.cnf", std::string("gc=") + file_version + "\r\n");
    struct Case {
      std::vector<std::string> arguments;
      std::string version;
      const char* echoes;
    } cases[] = {
        {{}, file_version, "1"},
        {{"15"}, "15", "1"},
        {{"16"}, "16", "1"},
        {{"ROUTE2.BBS"}, file_version, "2"},
        {{"--dry-run", "route2.bbs"}, file_version, "2"},
    };
    for (const Case& c : cases) {
      // The host is not laid out again between these runs. The first may answer the request, but
      // the two header lines checked here do not depend on it.
      Result result = Run(c.arguments);
      const std::string shown =
          std::string(file_version) + " " + (c.arguments.empty() ? "" : c.arguments.back());
      EXPECT_EQ(result.status, 0) << shown;
      EXPECT_NE(result.output.find("  GTVER   = " + c.version + ".*\n"), std::string::npos)
          << shown;
      EXPECT_NE(result.output.find(std::string("  ECHOES  = ") + c.echoes + " --SORTED--"),
                std::string::npos)
          << shown << result.output;
    }
  }
}

}  // namespace
}  // namespace kovisk::test_support

namespace kovisk::test_support {
namespace {

// The bundled sample host, laid out by the project's own builder for a fixed date.
class SampleHost : public ::testing::Test {
 public:
  // Each test gets a directory of its own, in which it may build several hosts side by side.
  SampleHost() { root_ = kovisk::test_support::NewTemporaryDirectory("kovisk-sample"); }
  ~SampleHost() override { fs::remove_all(root_); }

  fs::path Build(const std::string& version) {
    // The version is part of the folder's name, so that hosts of both versions can exist at the
    // same time.
    fs::path drive = root_ / ("v" + version);
    BuildSampleHost(drive, {"--version", version});
    return drive;
  }

  std::string RunIn(const fs::path& drive, std::vector<std::string> arguments = {}) {
    // Standard error is captured apart, so that the output can be compared with a golden file
    // while the remarks stay available in `last_errors_`.
    Result result =
        RunProcess(ProcessSpec{KOVISK_BINARY, std::move(arguments), KoviskEnvironment(drive),
                               drive.string(), Output::kPipe, Errors::kApart});
    // Built into the helper, so each run started through it must succeed; a test of a failing run
    // has to start the process itself.
    EXPECT_EQ(result.status, 0);
    last_errors_ = WithNewlines(result.errors);
    return WithNewlines(result.output);
  }

  fs::path root_;
  // Standard error of the last RunIn.
  std::string last_errors_;
};

// The version-15 body file of a message, relative to the drive.
std::string MessageFile(int message) {
  // Message 12 gives "GT/NETMAIL/GTMSGS/00012.MSG". The number may have five digits at most, as
  // the unsigned subtraction would wrap round for more.
  std::string number = std::to_string(message);
  return "GT/NETMAIL/GTMSGS/" + std::string(5 - number.size(), '0') + number + ".MSG";
}

std::string Golden(const std::string& name) {
  return ReadFile(fs::path(KOVISK_SOURCE_DIR) / "src/app/testdata" / name);
}

// The bundle's texts by slot marker: the lines before the first marker, then each marker line
// with the text after it.
std::vector<std::pair<std::string, std::string>> Slots(const std::string& bundle) {
  // The first entry takes what stands before the first marker, so the first marker has index 1.
  // "\x18SOM0\r\na\r\n" gives the empty entry and then the marker line with "a\r\n".
  std::vector<std::pair<std::string, std::string>> slots{{"", ""}};
  for (size_t start = 0; start < bundle.size();) {
    // Each line has to end in CRLF, the last one too, since the loop moves on from the position
    // found here.
    size_t end = bundle.find("\r\n", start);
    std::string line = bundle.substr(start, end - start + 2);
    if (line.rfind("\x18SOM", 0) == 0) {
      slots.push_back({line, ""});
    } else {
      slots.back().second += line;
    }
    start = end + 2;
  }
  return slots;
}

TEST_F(SampleHost, BothVersionsAnswerTheSameRequestsAndKeepEverythingElse) {
  fs::path v15 = Build("15");
  fs::path v16 = Build("16");
  auto before15 = ReadTree(v15);
  auto before16 = ReadTree(v16);

  // Recorded from a version 16 host. For version 15 the same text serves with the version line
  // changed, which states that the two may differ in nothing else on the console.
  std::string golden = Golden("sample_run.txt");
  EXPECT_EQ(RunIn(v16), golden);
  // The one requester the nodelist does not know is said on standard error.
  EXPECT_EQ(last_errors_,
            "kovisk: 370/777 is not in the nodelist C:\\GT\\NODELIST.BBS: its reply goes to "
            "Sysop, the network's generic recipient\n");
  std::string golden15 = golden;
  golden15.replace(golden15.find("GTVER   = 16.*"), 14, "GTVER   = 15.*");
  EXPECT_EQ(RunIn(v15), golden15);

  auto after15 = ReadTree(v15);
  auto after16 = ReadTree(v16);
  // The messages that hold requests. The control file, the single body files and the bundles are
  // all checked against this list.
  const std::vector<int> answered = {3, 7, 10, 12};

  // The header records change only in the recipient and subject of the answered requests.
  for (auto* files : {&before15, &before16}) {
    bool is15 = files == &before15;
    std::string old_control = (*files)["GT/NETMAIL/MESSAGE.CTL"];
    std::string new_control = (is15 ? after15 : after16)["GT/NETMAIL/MESSAGE.CTL"];
    ASSERT_EQ(old_control.size(), new_control.size());
    for (size_t i = 0; i < old_control.size(); ++i) {
      // Records are 128 bytes long and messages count from 1: byte 300 lies in message 3, at
      // offset 44 of its record, which is inside the recipient.
      int message = static_cast<int>(i / 128) + 1;
      // Bytes 34 to 95 are the recipient and the subject, 31 bytes each. Outside them even an
      // answered record must stay as it was.
      bool rewritten = std::find(answered.begin(), answered.end(), message) != answered.end() &&
                       i % 128 >= 34 && i % 128 < 96;
      if (!rewritten) {
        EXPECT_EQ(old_control[i], new_control[i]) << "byte " << i;
      }
    }
  }

  // Version 15: each answered message's file is its report; no other file changes.
  for (const auto& [name, content] : before15) {
    if (name == "GT/NETMAIL/MESSAGE.CTL") continue;
    bool is_answered = false;
    // A file counts as answered if it belongs to one of the four messages. Its new content is not
    // judged here; it serves below as the expected text of the matching slot.
    for (int n : answered) is_answered |= name == MessageFile(n);
    if (!is_answered) {
      EXPECT_EQ(after15[name], content) << name;
    }
  }
  EXPECT_EQ(after15.size(), before15.size());

  // Version 16: each bundle is the old one with the answered slots' texts exchanged for the
  // same reports, every other line kept byte for byte.
  for (const char* bundle : {"GT/NETMAIL/GTMSGS/00001.MES", "GT/NETMAIL/GTMSGS/00002.MES"}) {
    auto old_slots = Slots(before16[bundle]);
    auto new_slots = Slots(after16[bundle]);
    ASSERT_EQ(old_slots.size(), new_slots.size()) << bundle;
    // The first bundle starts at message 1 and the second at message 11, so each covers ten
    // messages.
    int first = std::string(bundle).find("00001") != std::string::npos ? 1 : 11;
    for (size_t i = 0; i < old_slots.size(); ++i) {
      EXPECT_EQ(new_slots[i].first, old_slots[i].first);
      // Slot 0 is the text before the first marker, so slot i belongs to message first + i - 1. In
      // the second bundle slot 2 is message 12.
      int message = first + static_cast<int>(i) - 1;
      // Slot 0 belongs to no message and has to be ruled out: in the second bundle the formula
      // gives 11 + 0 - 1 = 10 for it, which is an answered message of the first.
      bool is_answered =
          i > 0 && std::find(answered.begin(), answered.end(), message) != answered.end();
      std::string expected = old_slots[i].second;
      // The version 15 run wrote this report into a file of its own. The bundle must hold exactly
      // that text, so the two hosts check each other.
      if (is_answered) expected = after15[MessageFile(message)];
      EXPECT_EQ(new_slots[i].second, expected) << bundle << " slot " << i;
    }
  }
  for (const auto& [name, content] : before16) {
    if (name.find(".MES") == std::string::npos && name != "GT/NETMAIL/MESSAGE.CTL") {
      EXPECT_EQ(after16[name], content) << name;
    }
  }
  EXPECT_EQ(after16.size(), before16.size());

  // The replies as the sysop reads them.
  Result replies =
      RunProcess(ProcessSpec{KOVISK_SAMPLE_HOST_BINARY, {"show", v16.string()}, {}, ""});
  EXPECT_EQ(WithNewlines(replies.output), Golden("sample_replies.txt"));
}

// The text of a line's fixed columns [from, from + width), blanks around it removed.
std::string Column(const std::string& line, size_t from, size_t width) {
  // Table lines are not filled up at the end, so a column behind the end of the line counts as
  // empty.
  if (line.size() <= from) return "";
  std::string field = line.substr(from, width);
  size_t first = field.find_first_not_of(' ');
  // A field of blanks has no first character to cut from and gives an empty text too.
  if (first == std::string::npos) return "";
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // The line end of the last line does not produce an extra empty entry.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of the console table that starts with the heading `heading`, up to its empty line.
std::vector<std::string> TableRows(const std::string& output, const std::string& heading) {
  std::vector<std::string> lines = SplitLines(output);
  std::vector<std::string> rows;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(heading, 0) != 0) continue;
    // Starts two lines below the heading to pass over the rule under it, and ends at the first
    // empty line, where the table ends.
    for (size_t k = i + 2; k < lines.size() && !lines[k].empty(); ++k) rows.push_back(lines[k]);
  }
  return rows;
}

// The texts of the cells of every row of the page's table `id`, tags removed.
std::vector<std::vector<std::string>> PageRows(const std::string& html, const std::string& id) {
  std::vector<std::vector<std::string>> rows;
  // Looks for the tag exactly as the page writes it. Another order of its attributes would have to
  // be followed here.
  size_t table = html.find("<table class=\"figures\" id=\"" + id + "\">");
  size_t end = html.find("</table>", table);
  // Starting at the table's body leaves out the row of headings.
  size_t body = html.find("<tbody>", table);
  // When no further row exists, find gives the largest possible position, which is not below
  // `end`, so the loop stops there as it does for a row of a later table.
  for (size_t row = html.find("<tr>", body); row < end; row = html.find("<tr>", row + 1)) {
    std::vector<std::string>& cells = rows.emplace_back();
    size_t row_end = html.find("</tr>", row);
    for (size_t cell = html.find("<td", row); cell < row_end; cell = html.find("<td", cell + 1)) {
      size_t open = html.find('>', cell) + 1;
      std::string inner = html.substr(open, html.find("</td>", open) - open);
      std::string text;
      bool in_tag = false;
      for (char c : inner) {
        // "<" sets the flag before the character is tested and ">" clears it afterwards, so
        // neither bracket gets into the text.
        if (c == '<') in_tag = true;
        if (!in_tag) text += c;
        if (c == '>') in_tag = false;
      }
      // "&amp;" has to come last. Decoded first, it would turn "&amp;lt;" into "&lt;" and then
      // into "<", although the page shows "&lt;".
      for (auto [entity, character] : {std::pair{"&lt;", "<"},
                                       {"&gt;", ">"},
                                       {"&quot;", "\""},
                                       {"&#39;", "'"},
                                       {"&amp;", "&"}}) {
        for (size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at + 1)) {
          // The search goes on behind the character put in, so an "&" that has just been made is
          // not read as the start of another entity.
          text.replace(at, std::string_view(entity).size(), character);
        }
      }
      cells.push_back(text);
    }
  }
  return rows;
}

std::string Trimmed(const std::string& text) { return Column(text, 0, text.size()); }

// Takes the nodes' own reports as the reference: each figure of the overview is worked out again
// from them, and the page is then compared with the console's tables. Only the first transcript is
// compared with a golden file.
TEST_F(SampleHost, OverviewGivesEachNodesReportFigures) {
  fs::path drive = Build("16");
  // Beside the sample's nodes: 370/20 gets one echo of today and is not set up for bag
  // consolidation, 371/1 has a day after today, 371/4 only a record without a day.
  std::string control = ReadFile(drive / "MAILOUT/GCONSOL.CTL");
  for (std::array<int, 5> record : std::array<std::array<int, 5>, 3>{
           {{370, 20, 3, 3, 356}, {371, 1, 1, 1, 358}, {371, 4, 1, 1, 9999}}}) {
    // Each number goes out as 16 bits, low byte first: 356 is 0x0164 and becomes 64 01. Five of
    // them make one ten-byte record.
    for (int field : record) {
      control += static_cast<char>(field & 0xFF);
      control += static_cast<char>((field >> 8) & 0xFF);
    }
  }
  WriteFile(drive / "MAILOUT/GCONSOL.CTL", control);
  const fs::path page = root_ / "overview.html";
  auto before = ReadTree(drive);
  std::string output = RunIn(drive, {"--overview", "--html", page.string()});
  EXPECT_EQ(ReadTree(drive), before);
  EXPECT_EQ(output, Golden("sample_overview.txt"));

  // Each node row says what that node's report says.
  const std::vector<std::string> nodes = TableRows(output, "  Node     Sysop");
  ASSERT_EQ(nodes.size(), 7u);
  // Filled from the nodes' reports in the loop below and read again for the conference table, so
  // the nodes have to be done first.
  std::map<std::string, std::map<std::string, int>> days;  // echo -> node -> day
  std::vector<std::tuple<int, int, std::string>> order;
  for (const std::string& row : nodes) {
    const std::string address = Column(row, 2, 7);
    const std::string report =
        RunIn(drive, {"--report", std::to_string(std::stoi(address.substr(0, 3))) + "/" +
                                      std::to_string(std::stoi(address.substr(4)))});
    EXPECT_NE(report.find("  REPORT FOR " + address + " -> " + Column(row, 11, 22)),
              std::string::npos)
        << row;
    const std::vector<std::string> lines = SplitLines(report);
    std::string oldest = "-", worst = "-";
    int oldest_age = 0;
    for (const std::string& line : lines) {
      // Picks the rows of echoes that are in the G-Bag, such as "E01/001   Yes   356     0
      // PERFECT": seven characters of name, then "Yes" between blanks.
      if (line.size() < 36 || line.substr(7, 7) != "   Yes ") continue;
      // The day is written unfilled; the columns after it move with its length.
      const size_t day_end = line.find(' ', 16);
      const int day = std::stoi(line.substr(16, day_end - 16));
      days[line.substr(0, 7)][address] = day;
      // The first row is taken whatever its age, since a day after today is negative, 356 - 358 =
      // -2, and would never exceed the initial 0. After that only a greater age wins, so of
      // equally old echoes the first listed one stays.
      if (oldest == "-" || 356 - day > oldest_age) {
        oldest = line.substr(0, 7);
        oldest_age = 356 - day;
        // With the day 356 in columns 16 to 18, `day_end` is 19 and the rating starts at 27, eight
        // further on. A shorter day moves both by the same amount.
        worst = Trimmed(line.substr(day_end + 8, 7));
      }
    }
    EXPECT_EQ(Column(row, 48, 7), oldest) << row;
    EXPECT_EQ(Column(row, 57, 5), oldest == "-" ? "-" : std::to_string(oldest_age)) << row;
    EXPECT_EQ(Column(row, 64, 7), worst) << row;
    // The totals line: listed count, G-Bag count, day, Old total, average.
    int totals_lines = 0;
    for (const std::string& line : lines) {
      if (line.rfind("  ", 0) != 0 || line.size() < 25 || line.substr(16, 3) != "356") continue;
      // Up to column 24 a totals line has nothing but digits, blanks and "-"; other lines with 356
      // in that place are passed over. A line without any other character gives the largest
      // position and passes as well.
      if (line.find_first_not_of(" -0123456789") < 24) continue;
      ++totals_lines;
      EXPECT_EQ(Column(row, 35, 5), Column(line, 11, 5)) << row;
      // The average stands behind the 12 characters of "(Average is ". A totals line without it
      // belongs to a node with no day to average, for which the overview shows "-".
      size_t average = line.find("(Average is ");
      EXPECT_EQ(Column(row, 42, 4),
                average == std::string::npos
                    ? "-"
                    : line.substr(average + 12, line.find(' ', average + 12) - average - 12))
          << row;
    }
    // Makes sure that the filter above found the one totals line; with none found, the comparisons
    // in the loop would never have run.
    EXPECT_EQ(totals_lines, 1) << row;
    const bool set_up =
        report.find("-You *ARE* set up for Bag Consolidation.") != std::string::npos;
    EXPECT_EQ(Column(row, 73, 3), set_up ? "Yes" : "No") << row;
    // The rank is 1 for a rating of the scale, 0 for FUTURE and -1 for a node without a G-Bag
    // echo, so that a higher rank belongs further up.
    order.emplace_back(oldest == "-"       ? -1
                       : worst == "FUTURE" ? 0
                                           : 1,
                       oldest == "-" ? 0 : oldest_age, address);
  }
  // Worst first: a rating of the scale before a day after today before no G-Bag echo at all;
  // the oldest first within each; then by address.
  for (size_t i = 1; i < order.size(); ++i) {
    auto [rank, age, address] = order[i];
    // Comparing neighbours is enough to prove the whole order. Addresses are compared as text,
    // which agrees with their numeric order because they are padded to a fixed width.
    auto [previous_rank, previous_age, previous_address] = order[i - 1];
    EXPECT_TRUE(rank < previous_rank || (rank == previous_rank && age < previous_age) ||
                (rank == previous_rank && age == previous_age && address > previous_address))
        << address;
  }

  // Each conference row: how many nodes get it, its newest and oldest day.
  const std::vector<std::string> echoes = TableRows(output, "  Echo     Nodes");
  ASSERT_EQ(echoes.size(), 23u);
  for (const std::string& row : echoes) {
    // An echo that no node receives is missing from the reports. Looking it up makes an empty
    // entry, for which 0 nodes and "-" for both days are expected.
    const auto& by_node = days[row.substr(2, 7)];
    int newest = -1, oldest = 100000;
    for (const auto& [address, day] : by_node) {
      newest = std::max(newest, day);
      oldest = std::min(oldest, day);
    }
    EXPECT_EQ(Column(row, 11, 5), std::to_string(by_node.size())) << row;
    EXPECT_EQ(Column(row, 18, 6), by_node.empty() ? "-" : std::to_string(newest)) << row;
    EXPECT_EQ(Column(row, 26, 6), by_node.empty() ? "-" : std::to_string(oldest)) << row;
  }

  // The page holds the same figures.
  const std::string html = ReadFile(page);
  const auto node_cells = PageRows(html, "node-table");
  ASSERT_EQ(node_cells.size(), nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const std::string& row = nodes[i];
    // The page's cells follow the order of the console's columns, so each row can be compared as a
    // whole.
    EXPECT_EQ(node_cells[i],
              (std::vector<std::string>{Column(row, 2, 7), Column(row, 11, 22), Column(row, 35, 5),
                                        Column(row, 42, 4), Column(row, 48, 7), Column(row, 57, 5),
                                        Column(row, 64, 7), Column(row, 73, 3)}))
        << row;
  }
  auto echo_cells = PageRows(html, "echo-table");
  ASSERT_EQ(echo_cells.size(), echoes.size());
  for (size_t i = 0; i < echoes.size(); ++i) {
    const std::string& row = echoes[i];
    ASSERT_EQ(echo_cells[i].size(), 6u);
    // The console cuts the description to 36 characters and the page does not, so just the start
    // of the page's text is compared.
    EXPECT_EQ(echo_cells[i][5].substr(0, 36), Column(row, 43, 36)) << row;
    // The description has been checked, and the five cells left over have to equal the console's
    // columns exactly.
    echo_cells[i].pop_back();
    EXPECT_EQ(echo_cells[i],
              (std::vector<std::string>{Column(row, 2, 7), Column(row, 11, 5), Column(row, 18, 6),
                                        Column(row, 26, 6), Column(row, 34, 7)}))
        << row;
  }
  EXPECT_NE(html.find("<h1>G-Bag overview of <span id=\"bbs-name\">Kovisk Demo BBS</span></h1>"),
            std::string::npos);
  EXPECT_NE(html.find("<b id=\"own-address\">370/500</b>"), std::string::npos);
  EXPECT_NE(html.find("<b id=\"date\">12-23-2026</b>"), std::string::npos);
  // The heat map: one cell per node and conference; the hidden ones as the reports hide them.
  size_t cells = 0, hidden = 0;
  // Counts the cells between the start of the heat map and the section of nodes that follows it,
  // so the cells of the other tables stay out of the count.
  for (size_t at = html.find("<td class=\"", html.find("id=\"heat-map\""));
       at < html.find("id=\"nodes\""); at = html.find("<td class=\"", at + 1)) {
    ++cells;
    const std::string_view hidden_cell = "<td class=\"hidden\"";
    if (html.compare(at, hidden_cell.size(), hidden_cell) == 0) ++hidden;
  }
  // 7 nodes and 23 conferences make 161 cells: a hidden pair keeps its cell, marked as hidden, and
  // does not shift the row.
  EXPECT_EQ(cells, nodes.size() * echoes.size());
  // Group 99 for all but its one node each, ";" private for 370/6 and the nodes without F.
  EXPECT_NE(html.find("title=\"370/006 E02/002: not listed\""), std::string::npos);
  EXPECT_NE(html.find("title=\"370/005 E99/002: not listed\""), std::string::npos);
  EXPECT_NE(html.find("title=\"370/012 E02/002: not in the G-Bag\""), std::string::npos);
  EXPECT_NE(html.find("title=\"370/020 E02/003: not listed\""), std::string::npos);
  EXPECT_GT(hidden, 0u);
}

TEST_F(SampleHost, DryRunShowsTheRepliesAndLeavesTheTreeAlone) {
  fs::path v16 = Build("16");
  auto before = ReadTree(v16);
  // On a version 16 host a reply would go into a bundle, so the comparison below also shows that a
  // preview leaves the bundles alone.
  std::string preview = RunIn(v16, {"--dry-run"});
  EXPECT_EQ(ReadTree(v16), before);
  EXPECT_NE(preview.find("---- Msg # 12 "), std::string::npos);
  EXPECT_NE(preview.find("To:      Sysop\nSubject: 370/500 - KOV ECHOMAIL REPORT\n"),
            std::string::npos);
}

TEST_F(SampleHost, LargeHostsComeFromTheSeedAndEveryRequestIsAnswered) {
  auto build = [&](const std::string& name, std::vector<std::string> options) {
    fs::path drive = root_ / name;
    std::vector<std::string> arguments = {"--nodes",           "400", "--echoes",   "30",
                                          "--control-records", "60",  "--messages", "95",
                                          "--requests",        "12"};
    // The caller's options follow the sizes, which are the same for each host built here; only the
    // seed or the version varies.
    arguments.insert(arguments.end(), options.begin(), options.end());
    BuildSampleHost(drive, arguments);
    return drive;
  };
  fs::path first = build("a", {"--seed", "7"});
  // The same seed has to give the same tree byte for byte. Another seed has to differ, or the
  // check would also hold for a builder that ignores it.
  EXPECT_EQ(ReadTree(build("b", {"--seed", "7"})), ReadTree(first));
  EXPECT_NE(ReadTree(build("c", {"--seed", "8"})), ReadTree(first));

  for (const char* version : {"15", "16"}) {
    fs::path drive = build(std::string("v") + version, {"--version", version});
    std::string output = RunIn(drive);
    size_t answered = 0;
    // Each answered request prints one "Net/Node: ", so counting them gives the number of replies,
    // which must match the 12 passed as --requests.
    for (size_t at = output.find("Net/Node: "); at != std::string::npos;
         at = output.find("Net/Node: ", at + 1)) {
      ++answered;
    }
    EXPECT_EQ(answered, 12u) << version;
    EXPECT_NE(output.find("  DONE"), std::string::npos) << version;
  }
}

}  // namespace
}  // namespace kovisk::test_support
