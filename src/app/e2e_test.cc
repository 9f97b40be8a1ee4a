// Runs the built kovisk binary on host trees laid out in a temporary directory and compares
// the whole console transcript and the files it leaves.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/host_tree_fixture.h"
#include "platform/real_file_system.h"
#include "testing/process.h"
#include "testing/test_support.h"

namespace kovisk::test_support {
namespace {

const std::string kBanner = kovisk::test_support::PlainBanner();

TEST_F(HostTree, AnswersTheRequestAndKeepsEveryOtherByte) {
  auto before = Snapshot();
  Result result = Run();
  EXPECT_EQ(result.status, 0);
  std::string request_line = "      Net/Node: 370/005 -> Ann \u2190[31mSmith";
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

  auto after = Snapshot();
  const std::string control = (drive_ / "gt/netmail/message.ctl").generic_string();
  const std::string body = (drive_ / "gt/netmail/gtmsgs/00003.msg").generic_string();
  for (const auto& [path, content] : before) {
    if (path != control && path != body) {
      EXPECT_EQ(after[path], content) << path;
    }
  }
  EXPECT_EQ(after.size(), before.size());
  std::string answered = MessageRecord(3, "ECHOMAIL REPORT", 370, 5);
  std::string to = "Ann \x1b[31mSmith";
  to.resize(31, '\0');
  answered.replace(34, 31, to);
  answered.replace(65, 31, std::string("370/500 - KOV ECHOMAIL REPORT\0\0", 31));
  EXPECT_EQ(after[control], MessageRecord(2, "Hello", 370, 5) + answered);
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

TEST_F(HostTree, StartupFailuresEndWithTheirMessage) {
  struct Case {
    const char* name;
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
    LayOut();
    c.change(*this);
    auto before = Snapshot();
    Result result = Run();
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_EQ(result.output, kBanner + c.tail) << c.name;
    EXPECT_EQ(Snapshot(), before) << c.name;
  }
}

TEST_F(HostTree, AFullDiskEndsTheReplyInTheErrorTrapAndKeepsTheBundle) {
  // Drive C: on a small disk of its own, filled up before the run.
  const fs::path disk = root_ / "small";
  fs::create_directories(disk);
  SmallDisk small_disk(disk, 64 * 1024);
  if (!small_disk.mounted()) GTEST_SKIP() << "cannot mount a small disk here";
  const std::string bundle =
      "\x18SOM0\r\na\r\n\x18SOM1\r\nb\r\n\x18SOM2\r\nold\r\n\x18SOM3\r\nd\r\n";
  WriteFile(drive_ / "gt/netmail/gtmsgs/00001.mes", bundle);
  WriteFile(drive_ / "gt/mm/mm.cnf", "name=demo\r\ngc=16\r\n");
  fs::copy(drive_, disk / "c", fs::copy_options::recursive);
  drive_ = disk / "c";
  environment_["KOVISK_DRIVE_C"] = drive_.string();
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) filler.flush();
  }
  const std::string control = ReadFile(drive_ / "gt/netmail/message.ctl");

  Result result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("(Msg # 3)\n\nDisk full in ReportErrorTrap\n"), std::string::npos)
      << result.output;
  EXPECT_EQ(ReadFile(drive_ / "gt/netmail/message.ctl"), control);
  EXPECT_EQ(ReadFile(drive_ / "gt/netmail/gtmsgs/00001.mes"), bundle);
}

TEST_F(HostTree, NetmailDirectoryFromTheHostNeverLeavesTheDrive) {
  const std::string requests = ReadFile(drive_ / "gt/netmail/message.ctl");
  for (std::string netmail : {"/GT/NETMAIL\\", "C:\\..\\..\\..\\GT\\.\\NETMAIL\\"}) {
    WriteFile(drive_ / "gt/gtmdir.bbs", "3 ~" + netmail + " Mail\r\n");
    WriteFile(drive_ / "gt/netmail/message.ctl", requests);
    WriteFile(drive_ / "gt/netmail/gtmsgs/00003.msg", "old text\r\n");
    Result result = Run();
    EXPECT_NE(result.output.find("  NETMAIL = " + netmail + "\n"), std::string::npos) << netmail;
    EXPECT_NE(result.output.find("(Msg # 3)\n  DONE\n"), std::string::npos) << result.output;
    EXPECT_EQ(ReadFile(drive_ / "gt/netmail/gtmsgs/00003.msg").rfind("An Echomail status", 0), 0u)
        << netmail;
  }
}

TEST_F(HostTree, DryRunChangesNoByteAndShowsWhatTheRunStores) {
  // Without the files the normal run would create.
  fs::remove(drive_ / "MAILOUT/GCONSOL.CTL");
  fs::remove(drive_ / "gt/netmail/message.ctl");
  auto empty_before = Snapshot();
  Result empty = Run({"--dry-run"});
  EXPECT_EQ(Snapshot(), empty_before);
  EXPECT_NE(empty.output.find("  CONTROL = 0 entries\n"), std::string::npos);
  EXPECT_NE(empty.output.find("  SEARCHING:\n  DONE\n"), std::string::npos);

  WriteFile(drive_ / "MAILOUT/GCONSOL.CTL", std::string("\x72\x01\x05\x00\x01\x00\x01\x00"
                                                        "\x64\x01",
                                                        10));
  WriteFile(drive_ / "gt/netmail/message.ctl", MessageRecord(3, "ECHOMAIL REPORT", 370, 5));
  auto before = Snapshot();
  // Another run holds the message base: a preview takes no lock and does not wait for it.
  platform::RealFileSystem other_run({}, drive_.string());
  std::unique_ptr<platform::FileLock> held =
      other_run.LockExclusive("GT\\NETMAIL\\MESSAGE.CTL", std::chrono::milliseconds(0));
  ASSERT_NE(held, nullptr);
  const auto start = std::chrono::steady_clock::now();
  Result preview = Run({"--dry-run"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  held.reset();
  EXPECT_EQ(preview.status, 0);
  EXPECT_EQ(Snapshot(), before);

  Run();
  std::string stored = ReadFile(drive_ / "gt/netmail/gtmsgs/00003.msg");
  std::string shown;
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
  WriteFile(drive_ / "gt/routing.bbs",
            "MESSAGE DISTRIBUTION\r\nE01/001 -> 370/5, First\r\nE01/002 -> 370/5, ;Private\r\n"
            "END\r\nBAG CONSOLIDATION\r\n370/005 F\r\n370/006\r\n");
  auto before = Snapshot();
  Result f_node = Run({"--report", "370/5"});
  Result other = Run({"--report", "370/6"});
  EXPECT_EQ(Snapshot(), before);
  EXPECT_NE(f_node.output.find("E01/002" + std::string(30, ' ') + "{Pvt} Private\n"),
            std::string::npos)
      << f_node.output;
  EXPECT_EQ(other.output.find("{Pvt} Private"), std::string::npos);
  EXPECT_NE(other.output.find("An Echomail status report for Sysop, the Sysop of 370/006:"),
            std::string::npos);
  EXPECT_NE(other.output.find("    -You *ARE* set up for Bag Consolidation."), std::string::npos);
}

TEST_F(HostTree, ConsoleLinesEndAsTheSystemEndsThem) {
  ProcessSpec spec{KOVISK_BINARY, {}, EnvironmentStrings(), drive_.string()};
  Result raw = RunProcess(spec);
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
  LayOut();
  Result shown = Run({}, /*on_terminal=*/true);
  EXPECT_NE(shown.output.find("\x1b[97mKovisk Echo Report."), std::string::npos);
  EXPECT_NE(shown.output.find("\x1b[96m      Net/Node"), std::string::npos);
  // Host bytes never reach the terminal as control characters: the nodelist's ESC is a glyph.
  EXPECT_NE(shown.output.find("Ann \u2190[31mSmith"), std::string::npos);
  LayOut();
  environment_["NO_COLOR"] = "1";
  Result plain = Run({}, /*on_terminal=*/true);
  EXPECT_EQ(plain.output.find("\x1b[9"), std::string::npos);
}

TEST_F(HostTree, HelpListsEveryVariable) {
  Result help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* name :
       {"GTPATH", "KOVISK_DRIVE_X", "KOVISK_MAINTAINER", "NO_COLOR", "SOURCE_DATE_EPOCH"}) {
    EXPECT_NE(help.output.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(Run({"--version"}).output, "kovisk 1.52\n");
}

TEST_F(HostTree, RunFromOutsideEveryDriveTakesTheDriveOfGtpath) {
  // As cron starts it: in the home directory, with GTPATH and the drive mapping only.
  working_directory_ = root_;
  Result outside = Run();
  EXPECT_NE(outside.output.find("  CONTROL = 1 entries\n"), std::string::npos) << outside.output;
  EXPECT_NE(outside.output.find("(Msg # 3)\n  DONE\n"), std::string::npos) << outside.output;
  EXPECT_NE(ReadFile(drive_ / "gt/netmail/gtmsgs/00003.msg").find("E01/001   Yes"),
            std::string::npos);
}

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
       {"kovisk: Path not found in ReadVersionText: C:\\GT\\\\MM\\MM.CNF\n",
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
         t.working_directory_ = t.root_;
         t.environment_["GTPATH"] = (t.drive_ / "gt").string();
       },
       "\nPath not found in LoadControlTable\n",
       {"kovisk: Path not found in LoadControlTable: \\MAILOUT\\GCONSOL.CTL\n",
        "kovisk:   no mapped drive holds the working directory: start kovisk inside drive C:"},
       true},
  };
  // Where names ignore case, a host path shows the case the DOS text gives.
  const auto shown = [](std::string text) {
    if (!kSystemHasDriveLetters) return text;
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
  };
  for (const Case& c : cases) {
    if (c.posix_paths && kSystemHasDriveLetters) continue;
    LayOut();
    working_directory_.clear();
    c.change(*this);
    Result result = Run();
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_TRUE(result.output.ends_with(c.console_tail)) << c.name << "\n" << result.output;
    for (const std::string& hint : c.hints) {
      EXPECT_NE(shown(result.errors).find(shown(hint)), std::string::npos) << c.name << "\n"
                                                                           << result.errors;
    }
  }
  // A run that ends well says nothing on standard error.
  LayOut();
  working_directory_.clear();
  EXPECT_EQ(Run().errors, "");
}

TEST_F(HostTree, QuietIsSilentUnlessARequestIsAnsweredOrSomethingGoesWrong) {
  auto before = Snapshot();
  Result loud = Run();
  for (const auto& [path, content] : before) WriteFile(path, content);
  Result quiet = Run({"--quiet"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.output, loud.output);
  EXPECT_EQ(quiet.errors, "");
  // Now the request is answered: the next run has nothing to say.
  Result silent = Run({"--quiet"});
  EXPECT_EQ(silent.output, "");
  EXPECT_EQ(silent.errors, "");
  // A failure shows everything, with the hint on standard error.
  fs::remove(drive_ / "gt/routing.bbs");
  Result failed = Run({"--quiet"});
  EXPECT_TRUE(failed.output.ends_with("\nFile not found in LoadEchoTable\n")) << failed.output;
  EXPECT_NE(failed.errors.find("C:\\GT\\ROUTING.BBS"), std::string::npos) << failed.errors;
}

TEST_F(HostTree, UsageErrorsGoToStandardErrorWithStatus2AndTouchNothing) {
  auto before = Snapshot();
  const std::vector<std::string> cases[] = {
      {"--bogus"},
      {"-x"},
      {"--report=370"},
      {"ROUTE2.BBS", "--quiet"},
      {"--dry-run", "--report", "370/5"},
      {"--report"},
  };
  for (const auto& arguments : cases) {
    Result result = Run(arguments);
    EXPECT_EQ(result.status, 2) << arguments[0];
    EXPECT_EQ(result.output, "") << arguments[0];
    EXPECT_EQ(result.errors.rfind("kovisk: ", 0), 0u) << arguments[0];
    EXPECT_NE(result.errors.find("Usage: kovisk"), std::string::npos) << arguments[0];
  }
  EXPECT_EQ(Snapshot(), before);
  // --opt=value is the same as --opt value.
  EXPECT_EQ(Run({"--report=370/5"}).output, Run({"--report", "370/5"}).output);
}

TEST_F(HostTree, ArgumentSetsTheVersionOrNamesTheRoutingFile) {
  WriteFile(drive_ / "gt/route2.bbs",
            "MESSAGE DISTRIBUTION\r\nE01/001 -> 370/5, First\r\nE02/001 -> 370/5, Second\r\n"
            "END\r\n");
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
  SampleHost() { root_ = kovisk::test_support::NewTemporaryDirectory("kovisk-sample"); }
  ~SampleHost() override { fs::remove_all(root_); }

  fs::path Build(const std::string& version) {
    fs::path drive = root_ / ("v" + version);
    Result built = RunProcess(
        ProcessSpec{KOVISK_SAMPLE_HOST_BINARY,
                    {"build", drive.string(), "--version", version, "--date", "12-23-2026"},
                    {},
                    ""});
    EXPECT_EQ(built.status, 0) << built.output;
    return drive;
  }

  std::string RunIn(const fs::path& drive, std::vector<std::string> arguments = {}) {
    Result result = RunProcess(ProcessSpec{KOVISK_BINARY,
                                           std::move(arguments),
                                           {"GTPATH=C:\\GT", "KOVISK_DRIVE_C=" + drive.string(),
                                            std::string("SOURCE_DATE_EPOCH=") + kEpoch, "TZ=UTC"},
                                           drive.string()});
    EXPECT_EQ(result.status, 0);
    return WithNewlines(result.output);
  }

  static std::map<std::string, std::string> Files(const fs::path& drive) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(drive)) {
      if (entry.is_regular_file()) {
        files[fs::relative(entry.path(), drive).generic_string()] = ReadFile(entry.path());
      }
    }
    return files;
  }

  fs::path root_;
};

// The version-15 body file of a message, relative to the drive.
std::string MessageFile(int message) {
  std::string number = std::to_string(message);
  return "GT/NETMAIL/GTMSGS/" + std::string(5 - number.size(), '0') + number + ".MSG";
}

std::string Golden(const std::string& name) {
  return ReadFile(fs::path(KOVISK_SOURCE_DIR) / "src/app/testdata" / name);
}

// The bundle's texts by slot marker: the lines before the first marker, then each marker line
// with the text after it.
std::vector<std::pair<std::string, std::string>> Slots(const std::string& bundle) {
  std::vector<std::pair<std::string, std::string>> slots{{"", ""}};
  for (size_t start = 0; start < bundle.size();) {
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
  auto before15 = Files(v15);
  auto before16 = Files(v16);

  std::string golden = Golden("sample_run.txt");
  EXPECT_EQ(RunIn(v16), golden);
  std::string golden15 = golden;
  golden15.replace(golden15.find("GTVER   = 16.*"), 14, "GTVER   = 15.*");
  EXPECT_EQ(RunIn(v15), golden15);

  auto after15 = Files(v15);
  auto after16 = Files(v16);
  const std::vector<int> answered = {3, 7, 10, 12};

  // The header records change only in the recipient and subject of the answered requests.
  for (auto* files : {&before15, &before16}) {
    bool is15 = files == &before15;
    std::string old_control = (*files)["GT/NETMAIL/MESSAGE.CTL"];
    std::string new_control = (is15 ? after15 : after16)["GT/NETMAIL/MESSAGE.CTL"];
    ASSERT_EQ(old_control.size(), new_control.size());
    for (size_t i = 0; i < old_control.size(); ++i) {
      int message = static_cast<int>(i / 128) + 1;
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
    int first = std::string(bundle).find("00001") != std::string::npos ? 1 : 11;
    for (size_t i = 0; i < old_slots.size(); ++i) {
      EXPECT_EQ(new_slots[i].first, old_slots[i].first);
      int message = first + static_cast<int>(i) - 1;
      bool is_answered =
          i > 0 && std::find(answered.begin(), answered.end(), message) != answered.end();
      std::string expected = old_slots[i].second;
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

TEST_F(SampleHost, DryRunShowsTheRepliesAndLeavesTheTreeAlone) {
  fs::path v16 = Build("16");
  auto before = Files(v16);
  std::string preview = RunIn(v16, {"--dry-run"});
  EXPECT_EQ(Files(v16), before);
  EXPECT_NE(preview.find("---- Msg # 12 "), std::string::npos);
  EXPECT_NE(preview.find("To:      Sysop\nSubject: 370/500 - KOV ECHOMAIL REPORT\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kovisk::test_support
