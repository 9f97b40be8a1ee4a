// Damaged host files of every kind: the run ends with its console lines or a failure message,
// never with a crash, and changes no file it does not own.

#include <gtest/gtest.h>

#include <random>

#include "app/run.h"
#include "testing/capturing_output.h"
#include "testing/fixed_clock.h"
#include "testing/map_environment.h"
#include "testing/memory_file_system.h"
#include "testing/memory_user_files.h"
#include "testing/test_support.h"

namespace kovisk::app {
namespace {

using test_support::MessageRecord;
using test_support::NodelistFileLine;

constexpr const char* kControl = "C:\\GT\\NETMAIL\\MESSAGE.CTL";

test_support::MemoryFileSystem SampleTree(int version) {
  test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\GT\\MM\\MM.CNF", "gc=" + std::to_string(version) + "\r\n");
  fs.AddFile("C:\\GT\\GTMDIR.BBS", "3 ~C:\\GT\\NETMAIL\\ Netmail\r\n");
  fs.AddFile("C:\\GT\\SCHEDULE.BBS", "NET=370\r\nNODE=500\r\n");
  fs.AddFile("C:\\GT\\NODELIST.BBS", NodelistFileLine("370/500", "Own BBS", "Own Sysop") +
                                         NodelistFileLine("370/5", "Alpha", "Ann (1:2400)"));
  fs.AddFile("C:\\GT\\ROUTING.BBS",
             "MESSAGE DISTRIBUTION\r\nE01/001 -> 370/5, First_one\r\nE00/002 -> x, ;Pvt (r)\r\n"
             "E99/003 -> y\r\nEND\r\nBAG CONSOLIDATION\r\n370/005 F\r\n");
  std::string control;
  for (int16_t fields : {1, 2, 3}) {
    char record[10] = {
        0x72, 0x01, 0x05, 0x00, static_cast<char>(fields - 1), 0, static_cast<char>(fields),
        0,    0x50, 0x01};
    control.append(record, 10);
  }
  fs.AddFile("C:\\MAILOUT\\GCONSOL.CTL", control);
  fs.AddFile(kControl, MessageRecord(3, "ECHOMAIL REPORT", 370, 5) +
                           MessageRecord(12, "ECHOMAIL REPORT", 370, 6) +
                           MessageRecord(4, "Other", 370, 5));
  fs.AddFile("C:\\GT\\NETMAIL\\GTMSGS\\00001.MES",
             "\x18SOM0\r\na\r\n\x18SOM1\r\n\x18SOM2\r\nold\r\n\x18SOM3 x\r\nd\r\n");
  fs.AddFile("C:\\GT\\NETMAIL\\GTMSGS\\00002.MES", "\x18SOM0\r\n\x18SOM1\r\nold\r\n");
  return fs;
}

// Changes a few bytes of the text: cuts it, or puts in line ends, zero bytes, byte 26, ESC,
// bytes above 127 or digits.
std::string Damage(std::string text, std::mt19937& random) {
  static constexpr char kBytes[] = {'\r', '\n', '\0', 26,  27,  '\xC4', '\xFF', '5', ' ', '/',
                                    ',',  '-',  '>',  ';', '(', ')',    'F',    '~', '='};
  int changes = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < changes; ++i) {
    size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    switch (random() % 4) {
      case 0:
        text.resize(at);
        break;
      case 1:
        text.insert(at, 1, kBytes[random() % sizeof kBytes]);
        break;
      case 2:
        if (at < text.size()) text[at] = kBytes[random() % sizeof kBytes];
        break;
      default:
        if (at < text.size()) text[at] = static_cast<char>(random() % 256);
        break;
    }
  }
  return text;
}

TEST(RobustnessTest, DamagedHostFilesNeverCrashTheRun) {
  std::mt19937 random(1991);
  test_support::MapEnvironment environment;
  environment.Set("GTPATH", "C:\\GT");
  test_support::FixedClock clock;
  for (int round = 0; round < 400; ++round) {
    test_support::MemoryFileSystem fs = SampleTree(round % 2 == 0 ? 16 : 15);
    std::map<std::string, std::string> files = fs.Files();
    auto victim = files.begin();
    std::advance(victim, random() % files.size());
    fs.AddFile(victim->first, Damage(victim->second, random));
    if (random() % 3 == 0) {
      auto second = files.begin();
      std::advance(second, random() % files.size());
      fs.AddFile(second->first, Damage(*fs.Contents(second->first), random));
    }
    const std::map<std::string, std::string> before = fs.Files();

    test_support::CapturingTerminal terminal;
    test_support::CapturingErrorOutput errors;
    test_support::MemoryUserFiles user_files;
    EXPECT_EQ(
        Main({}, {terminal, errors, environment, clock, user_files, OneHostTree(fs), 0, nullptr}),
        0)
        << "round " << round;

    // The configuration, nodelist, routing and control files are only read.
    for (const auto& [name, content] : before) {
      bool owned = name == kControl || name.find("\\GTMSGS\\") != std::string::npos;
      if (!owned) {
        EXPECT_EQ(fs.Contents(name), content) << "round " << round << ": " << name;
      }
    }
    // No message text is lost: every sound bundle still holds every slot marker it had. (In a
    // damaged one a marker may have become part of another message's text.)
    for (const auto& [name, content] : before) {
      if (name.find(".MES") == std::string::npos || files[name] != content) continue;
      std::string after = *fs.Contents(name);
      for (char digit = '0'; digit <= '9'; ++digit) {
        std::string marker = std::string("\x18SOM") + digit;
        if (content.find(marker) != std::string::npos) {
          EXPECT_NE(after.find(marker), std::string::npos) << "round " << round << ": " << name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kovisk::app
