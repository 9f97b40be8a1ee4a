#include "platform/files/real_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "testing/faulty_output_channel.h"
#include "testing/map_environment.h"
#include "testing/real_file_system_fixture.h"
#include "testing/test_support.h"

namespace kovisk::platform {
namespace {

namespace fs = std::filesystem;

using test_support::ChannelCall;
using test_support::CodeOf;
using test_support::FaultyOutputChannels;
using test_support::HintOf;
using test_support::MapEnvironment;
using test_support::ReadAll;
using test_support::RealFileSystemTest;

TEST_F(RealFileSystemTest, ResolvesDosTextsToHostFiles) {
  struct Case {
    std::string dos;
    std::string host;  // relative to the test's root
    bool exists;
  } cases[] = {
      {"C:\\GT\\MM\\MM.CNF", "c/GT/MM/MM.CNF", true},
      {"c:\\gt\\mm\\mm.cnf", "c/GT/MM/MM.CNF", true},
      {"C:/GT//MM\\/MM.CNF", "c/GT/MM/MM.CNF", true},
      {"C:\\\\GT\\MM\\\\MM.CNF\\", "c/GT/MM/MM.CNF", true},
      // New names keep the case they are written in.
      {"C:\\gt\\mm\\New.Txt", "c/GT/MM/New.Txt", false},
      // The exact name wins; otherwise the first match in byte order.
      {"C:\\DUP\\abc", "c/dup/abc", true},
      {"C:\\DUP\\Abc", "c/dup/Abc", true},
      {"C:\\DUP\\aBC", "c/dup/ABC", true},
      // Rooted texts lie under the current drive, the longest drive holding the working
      // directory (E, not D).
      {"\\X.TXT", "d/work/x.txt", true},
      {"\\SUB\\local.DAT", "d/work/sub/Local.dat", true},
      {"LOCAL.DAT", "d/work/sub/Local.dat", true},
      // "." is dropped; ".." never leaves its drive, nor a relative text the current one.
      {"..\\X.TXT", "d/work/x.txt", true},
      {"C:\\GT\\.\\MM\\..\\MM\\MM.CNF", "c/GT/MM/MM.CNF", true},
      {"C:\\..\\..\\GT\\MM\\MM.CNF", "c/GT/MM/MM.CNF", true},
      {"C:\\..\\X", "c/X", false},
      {"c:\\gt\\..", "c", true},
      {"\\..\\SUB\\..\\..\\X.TXT", "d/work/x.txt", true},
      {"\\A\\..\\..\\B", "d/work/B", false},
      {"..\\..\\..\\X.TXT", "d/work/x.txt", true},
      {".\\LOCAL.DAT", "d/work/sub/Local.dat", true},
      // Both are worked out on the text first: what ".." takes back is never looked up.
      {"C:\\NOSUCH\\..\\GT\\MM\\MM.CNF", "c/GT/MM/MM.CNF", true},
      {"C:\\NOSUCH\\..\\MAIL", "c/MAIL", false},
      {"C:/GT/MM/MM.CNF/../../../NOSUCH/../GT/./MM/", "c/GT/MM", true},
      {"C:\\NOSUCH\\..", "c", true},
      {"NEW\\..\\LOCAL.DAT", "d/work/sub/Local.dat", true},
      {"NEW\\..\\..\\X.TXT", "d/work/x.txt", true},
      {"..\\NEW\\..\\SUB\\LOCAL.DAT", "d/work/sub/Local.dat", true},
      {"NEW\\OLD\\..\\..\\..\\..\\SUB\\.", "d/work/sub", true},
  };
  RealFileSystem files = Standard();
  for (const Case& c : cases) {
    // Where names ignore case, the three names in "dup" are one file.
    if (names_ignore_case_ && c.host.find("dup/") != std::string::npos) continue;
    RealFileSystem::HostPath resolved = files.Resolve(c.dos);
    EXPECT_EQ(Key(resolved.path), Key(Host(c.host))) << c.dos;
    EXPECT_EQ(resolved.exists, c.exists) << c.dos;
  }
}

TEST_F(RealFileSystemTest, HostPathsWhoseDriveIsNotMappedReachTheHostFile) {
  // "/tmp/..." is a host path on POSIX; on Windows "C:\\..." is one too when no KOVISK_DRIVE_C
  // is set, for the drive is then the Windows drive itself.
  RealFileSystem files({{'M', Host("c")}}, Host("d/work"));
  RealFileSystem::HostPath resolved = files.Resolve(root_ + "/c/gt/MM/mm.cnf");
  EXPECT_EQ(Key(resolved.path), Key(Host("c/GT/MM/MM.CNF")));
  EXPECT_TRUE(resolved.exists);
}

TEST_F(RealFileSystemTest, TextsFromHostFilesLieOnTheCurrentDrive) {
  // As DOS reads a leading "/".
  RealFileSystem files = Standard();
  EXPECT_EQ(CodeOf([&] { files.Resolve(HostFileText(root_ + "/c/gt/MM/mm.cnf")); }), 76);
  RealFileSystem::HostPath resolved = files.Resolve(HostFileText("/SUB/LOCAL.DAT"));
  EXPECT_EQ(Key(resolved.path), Key(Host("d/work/sub/Local.dat")));
  EXPECT_EQ(CodeOf([&] { files.Resolve(HostFileText("/../../etc/passwd")); }), 76);
  EXPECT_EQ(HostFileText("C:/GT/"), "C:/GT/");
}

TEST_F(RealFileSystemTest, RootedTextsWithoutACurrentDriveLieUnderTheHostRoot) {
  RealFileSystem files({{'M', Host("c")}}, Host("d/work"));
  // The root's path without its drive: "\\tmp\\...", "\\users\\...".
  std::string rooted = root_.substr(root_.find_first_of("/\\"));
  for (char& c : rooted) {
    if (c == '/') c = '\\';
  }
  RealFileSystem::HostPath resolved = files.Resolve(rooted + "\\C\\GT\\MM\\MM.CNF");
  EXPECT_EQ(Key(resolved.path), Key(Host("c/GT/MM/MM.CNF")));
  EXPECT_TRUE(resolved.exists);
}

TEST_F(RealFileSystemTest, WithoutACurrentDriveRootedTextsTakeTheHomeDrive) {
  // Started outside every drive, as from cron in the home directory.
  RealFileSystem outside({{'C', Host("c")}, {'D', Host("d")}}, "/", 'C');
  EXPECT_EQ(Key(outside.Resolve("\\gt\\mm\\mm.cnf").path), Key(Host("c/GT/MM/MM.CNF")));
  // Also from a directory on a Windows drive of its own, whose letter no mapping takes.
  RealFileSystem elsewhere({{'M', Host("c")}}, Host("d/work"), 'M');
  EXPECT_EQ(Key(elsewhere.Resolve("\\gt\\mm\\mm.cnf").path), Key(Host("c/GT/MM/MM.CNF")));
  // A working directory inside a drive wins over the home drive.
  RealFileSystem inside({{'C', Host("c")}, {'D', Host("d/work")}}, Host("d/work/sub"), 'C');
  EXPECT_EQ(Key(inside.Resolve("\\SUB\\LOCAL.DAT").path), Key(Host("d/work/sub/Local.dat")));
  // A home drive that is not mapped leaves the host root, where there is no \GT.
  RealFileSystem unmapped({{'C', Host("c")}}, "/", 'Q');
  EXPECT_THROW(unmapped.Resolve("\\GT\\MM\\MM.CNF"), Failure);
}

TEST_F(RealFileSystemTest, FailuresNameTheirFileAndWhatToDo) {
  struct Case {
    std::string dos;
    int code;
    std::string host;  // relative to the test's root; empty when it cannot be told
    std::string hint;  // a part of the hint
  } cases[] = {
      {"Q:\\GT\\MM.CNF", 76, "", "drive Q: is not mapped: set KOVISK_DRIVE_Q"},
      {"C:\\NONE\\MM.CNF", 76, "", "there is no directory NONE in "},
      {"C:\\GT\\MM\\NONE.CNF", 53, "c/GT/MM/NONE.CNF", ""},
  };
  RealFileSystem files = Standard();
  for (const Case& c : cases) {
    try {
      files.OpenForReading(c.dos, IfMissing::kFail);
      ADD_FAILURE() << c.dos;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), c.code) << c.dos;
      EXPECT_EQ(failure.dos_path(), c.dos);
      EXPECT_EQ(failure.host_path(), c.host.empty() ? "" : Host(c.host)) << c.dos;
      EXPECT_NE(HintOf(failure).find(c.hint), std::string::npos) << HintOf(failure);
    }
  }
}

TEST_F(RealFileSystemTest, MissingRootedDirectoriesSayWhichDriveWasCurrentAndWhy) {
  struct Case {
    const char* name;
    RealFileSystem files;
    std::vector<std::string> says;
    std::string never_says;
  } cases[] = {
      {"inside a drive",
       Standard(),
       {"there is no directory KOVISK-NONE in ",
        " on the current drive E:, which holds the "
        "working directory"},
       "GTPATH"},
      {"inside a drive, GTPATH on another",
       RealFileSystem({{'C', Host("c")}, {'D', Host("d")}, {'E', Host("d/work")}},
                      Host("d/work/sub"), 'C'),
       {"the current drive is E:, which holds the working directory, and there is no directory "
        "KOVISK-NONE in ",
        ": start kovisk inside drive C:, the drive of GTPATH"},
       "set GTPATH"},
      {"outside every drive, GTPATH on drive C:",
       RealFileSystem({{'C', Host("c")}, {'D', Host("d")}}, root_, 'C'),
       {"no mapped drive holds the working directory, so the current drive is C:, the drive of "
        "GTPATH, and there is no directory KOVISK-NONE in ",
        ": start kovisk inside the drive that holds it"},
       "set GTPATH"},
      {"outside every drive, GTPATH on none",
       RealFileSystem({{'C', Host("c")}, {'D', Host("d")}}, root_, 'Q'),
       {"no mapped drive holds the working directory, nor GTPATH, so the current drive is ",
        ": start kovisk inside drive C: or D:, or set GTPATH to a path on a mapped drive"},
       "the drive of GTPATH"},
      {"no drive mapped",
       RealFileSystem({}, root_, 'C'),
       {"no drive is mapped",
        "set KOVISK_DRIVE_C (or another letter) to the directory that "
        "stands for"},
       "GTPATH"},
  };
  for (Case& c : cases) {
    try {
      c.files.OpenForReading("\\KOVISK-NONE\\GCONSOL.CTL", IfMissing::kFail);
      ADD_FAILURE() << c.name;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), 76) << c.name;
      for (const std::string& part : c.says) {
        EXPECT_NE(HintOf(failure).find(part), std::string::npos)
            << c.name << ": " << HintOf(failure);
      }
      EXPECT_EQ(HintOf(failure).find(c.never_says), std::string::npos)
          << c.name << ": " << HintOf(failure);
    }
  }
}

TEST_F(RealFileSystemTest, CurrentDriveMatchesWholeDirectoriesOnly) {
  // "d/wor" is a prefix of the working directory's text but not one of its directories; the
  // trailing slash of D's directory does not matter.
  RealFileSystem files({{'D', Host("d/")}, {'F', Host("d/wor")}}, Host("d/work"));
  RealFileSystem::HostPath resolved = files.Resolve("\\WORK\\X.TXT");
  EXPECT_EQ(Key(resolved.path), Key(Host("d/work/x.txt")));
  EXPECT_TRUE(resolved.exists);
}

TEST_F(RealFileSystemTest, TheLongestDriveHoldingTheWorkingDirectoryIsCurrentWhateverItsLetter) {
  // Two nested drives both hold the working directory; the inner one is current, whether its
  // letter comes before the outer one's or after it.
  const std::map<char, std::string> nestings[] = {
      {{'C', Host("d/work")}, {'D', Host("d")}},
      {{'D', Host("d")}, {'E', Host("d/work")}},
  };
  for (const std::map<char, std::string>& drives : nestings) {
    RealFileSystem files(drives, Host("d/work/sub"));
    RealFileSystem::HostPath resolved = files.Resolve("\\X.TXT");
    EXPECT_EQ(Key(resolved.path), Key(Host("d/work/x.txt"))) << drives.begin()->first;
    EXPECT_TRUE(resolved.exists) << drives.begin()->first;
  }
}

TEST_F(RealFileSystemTest, CurrentDriveIsFoundThroughSymbolicLinks) {
  // The working directory names the real directories, the drive a link to them, or the
  // other way round.
  std::error_code error;
  fs::create_directory_symlink(Host("d"), Host("link"), error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  RealFileSystem linked_drive({{'C', Host("c")}, {'D', Host("link")}}, Host("d/work"));
  RealFileSystem::HostPath resolved = linked_drive.Resolve("\\WORK\\X.TXT");
  EXPECT_EQ(resolved.path, Host("link/work/x.txt"));
  EXPECT_TRUE(resolved.exists);

  RealFileSystem linked_directory({{'C', Host("c")}, {'D', Host("d")}}, Host("link/work"));
  resolved = linked_directory.Resolve("\\WORK\\X.TXT");
  EXPECT_EQ(resolved.path, Host("d/work/x.txt"));
  EXPECT_TRUE(resolved.exists);
}

TEST_F(RealFileSystemTest, ResolveFailures) {
  struct Case {
    const char* dos;
    int code;
  } cases[] = {
      {"Q:\\X.TXT", 76},              // drive not mapped
      {"C:\\NOPE\\X.TXT", 76},        // directory missing on the way
      {"C:\\GT\\MM\\MM.CNF\\X", 76},  // a file where a directory is wanted
      {"NEW\\X\\..\\LOCAL.DAT", 76},  // missing directory that ".." does not take back
      {"", 64},
      {"C:\\", 64},
  };
  RealFileSystem files = Standard();
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOf([&] { files.Resolve(c.dos); }), c.code) << c.dos;
  }
}

TEST(RealFileSystemDrivesTest, DrivesFromEnvironmentTakesTheSetLetters) {
  MapEnvironment environment({{"KOVISK_DRIVE_C", "/srv/c"},
                              {"KOVISK_DRIVE_Z", "/z"},
                              {"KOVISK_DRIVE_D", ""},
                              {"KOVISK_DRIVE_e", "/lower"}});
  std::map<char, std::string> expected = {{'C', "/srv/c"}, {'Z', "/z"}};
  EXPECT_EQ(RealFileSystem::DrivesFromEnvironment(environment), expected);
}

TEST_F(RealFileSystemTest, OpenForReading) {
  RealFileSystem files = Standard();
  std::unique_ptr<InputFile> file = files.OpenForReading("c:\\gt\\mm\\mm.cnf", IfMissing::kFail);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), "cnf");

  EXPECT_EQ(files.OpenForReading("C:\\GT\\MISSING", IfMissing::kReturnNull), nullptr);
  struct Case {
    const char* dos;
    IfMissing if_missing;
    int code;
  } cases[] = {
      {"C:\\GT\\MISSING", IfMissing::kFail, 53},
      {"C:\\NOPE\\MISSING", IfMissing::kFail, 76},
      {"C:\\NOPE\\MISSING", IfMissing::kReturnNull, 76},
      {"C:\\DIR.BBS", IfMissing::kFail, 75},
      {"C:\\GT", IfMissing::kReturnNull, 75},
      {"Q:\\X", IfMissing::kFail, 76},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOf([&] { files.OpenForReading(c.dos, c.if_missing); }), c.code) << c.dos;
  }
}

TEST_F(RealFileSystemTest, OpenForWritingCreatesWithTheNameAsWrittenAndTruncates) {
  RealFileSystem files = Standard();
  std::unique_ptr<OutputFile> created = files.OpenForWriting("c:\\gt\\mm\\New.Txt");
  created->Write("one ");
  created->Write("two");
  created->Close();
  EXPECT_EQ(Get("c/GT/MM/New.Txt"), "one two");

  // An existing file, found ignoring case, loses its content; no second file appears.
  std::unique_ptr<OutputFile> existing = files.OpenForWriting("C:\\GT\\MM\\mm.cnf");
  existing->Write("new");
  existing.reset();  // the destructor closes quietly, keeping what was written
  EXPECT_EQ(Get("c/GT/MM/MM.CNF"), "new");
  EXPECT_EQ(Names("c/GT/MM"), (std::set<std::string>{"MM.CNF", "New.Txt"}));

  std::unique_ptr<OutputFile> emptied = files.OpenForWriting("C:\\GT\\MM\\MM.CNF");
  emptied->Close();
  EXPECT_EQ(Get("c/GT/MM/MM.CNF"), "");
  EXPECT_EQ(CodeOf([&] { emptied->Write("late"); }), 52);
  EXPECT_EQ(CodeOf([&] { emptied->Sync(); }), 52);
  EXPECT_EQ(CodeOf([&] { emptied->Close(); }), 0);

  EXPECT_EQ(CodeOf([&] { files.OpenForWriting("C:\\DIR.BBS"); }), 75);
  EXPECT_EQ(CodeOf([&] { files.OpenForWriting("C:\\NOPE\\X"); }), 76);
}

TEST_F(RealFileSystemTest, BytesGoThroughUnchanged) {
  // No line-end or end-of-file translation anywhere: records and bundles are bytes.
  const std::string bytes("A\r\nB\nC\r\x1a\0D\r\n", 12);
  RealFileSystem files = Standard();
  std::unique_ptr<OutputFile> out = files.OpenForWriting("C:\\BYTES");
  out->Write(bytes);
  out->Close();
  EXPECT_EQ(Get("c/BYTES"), bytes);
  EXPECT_EQ(ReadAll(*files.OpenForReading("C:\\BYTES", IfMissing::kFail)), bytes);
  std::unique_ptr<RecordFile> record =
      files.OpenRecordFile("C:\\BYTES", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kFail);
  record->WriteAt(12, "\n\r");
  char buffer[16];
  EXPECT_EQ(std::string(buffer, record->ReadAt(0, buffer, sizeof buffer)), bytes + "\n\r");
  EXPECT_EQ(record->Length(), 14u);
}

TEST_F(RealFileSystemTest, WritesOfMoreThanTheBufferArriveWhole) {
  RealFileSystem files = Standard();
  std::string big;
  for (int i = 0; i < 30000; ++i) big += static_cast<char>('a' + i % 26);
  std::unique_ptr<OutputFile> file = files.OpenForWriting("C:\\BIG");
  for (int i = 0; i < 5; ++i) file->Write(big);
  file->Sync();
  file->Write("end");
  file->Close();
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += big;
  EXPECT_EQ(Get("c/BIG"), expected + "end");
}

TEST_F(RealFileSystemTest, AFailedWriteNamesItsFile) {
  RealFileSystem files =
      Standard({nullptr, FaultyOutputChannels([](ChannelCall call, const std::string&) {
                  return call == ChannelCall::kWrite ? 61 : 0;
                })});
  std::unique_ptr<OutputFile> file = files.OpenForWriting("C:\\OUT.TXT");
  file->Write("text");
  try {
    file->Sync();
    ADD_FAILURE();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), 61);
    EXPECT_EQ(failure.dos_path(), "C:\\OUT.TXT");
    EXPECT_EQ(failure.host_path(), Host("c/OUT.TXT"));
  }
}

TEST_F(RealFileSystemTest, FailuresBelowTheBufferKeepEveryByteAcceptedAndTheFileOpen) {
  int failing_writes = 0;
  ChannelCall failing_call = ChannelCall::kWrite;
  int error = 57;
  RealFileSystem files =
      Standard({nullptr, FaultyOutputChannels([&](ChannelCall call, const std::string& host_path) {
                  EXPECT_EQ(host_path, Host("c/OUT.TXT"));
                  if (call != failing_call || failing_writes == 0) return 0;
                  --failing_writes;
                  return error;
                })});

  // The failure shows when the buffer is pushed out: in Sync, in Close, or in a Write that
  // does not fit; a piece that fails so is not taken.
  std::unique_ptr<OutputFile> file = files.OpenForWriting("C:\\OUT.TXT");
  file->Write("one ");
  failing_writes = 1;
  EXPECT_EQ(CodeOf([&] { file->Sync(); }), 57);
  file->Write("two ");
  error = 61;
  failing_writes = 1;
  EXPECT_EQ(CodeOf([&] { file->Write(std::string(70000, 'x')); }), 61);
  file->Write(std::string(65000, 'y'));
  failing_writes = 2;
  EXPECT_EQ(CodeOf([&] { file->Write(std::string(600, 't')); }), 61);
  EXPECT_EQ(CodeOf([&] { file->Close(); }), 61);
  EXPECT_EQ(Get("c/OUT.TXT"), "");
  file->Write(" four");
  failing_call = ChannelCall::kClose;
  failing_writes = 1;
  EXPECT_EQ(CodeOf([&] { file->Close(); }), 61);
  file->Write(" five");
  file->Close();
  EXPECT_TRUE(Get("c/OUT.TXT") == "one two " + std::string(65000, 'y') + " four five");
  EXPECT_EQ(CodeOf([&] { file->Write("late"); }), 52);

  // A work file fails the same way.
  failing_call = ChannelCall::kSync;
  failing_writes = 1;
  error = 57;
  std::unique_ptr<OutputFile> work = files.CreateWorkFile("C:\\OUT.TXT", "C:\\OUT.TXT");
  work->Write("work");
  EXPECT_EQ(CodeOf([&] { work->Sync(); }), 57);
  work->Write(" lines");
  work->Close();
  EXPECT_EQ(Get("c/OUT.TXT"), "work lines");
}

TEST_F(RealFileSystemTest, PiecesWrittenAtOnceFailWhereTheirOwnWritesWould) {
  int failing_writes = 0;
  RealFileSystem files =
      Standard({nullptr, FaultyOutputChannels([&](ChannelCall call, const std::string&) {
                  if (call != ChannelCall::kWrite || failing_writes == 0) return 0;
                  --failing_writes;
                  return 61;
                })});
  std::unique_ptr<OutputFile> file = files.OpenForWriting("C:\\OUT.TXT");
  file->WritePieces({"a", "", "bc", "\r\n"});
  const std::string fill(65525, 'f');
  // "12345" still fits the buffer; "678" needs a push out, which fails, so it and the pieces
  // after it are not taken.
  failing_writes = 1;
  EXPECT_EQ(CodeOf([&] { file->WritePieces({fill, "12345", "678", "9"}); }), 61);
  file->WritePieces({"end", "\r\n"});
  file->Close();
  EXPECT_EQ(Get("c/OUT.TXT"), "abc\r\n" + fill + "12345end\r\n");
}

TEST_F(RealFileSystemTest, OpenRecordFileCreatesOnlyWhenAsked) {
  RealFileSystem files = Standard();
  EXPECT_EQ(CodeOf([&] {
              files.OpenRecordFile("C:\\GT\\REC.DAT", RecordAccess::kReadWriteOrLess,
                                   IfRecordFileMissing::kFail);
            }),
            53);
  EXPECT_EQ(files.OpenRecordFile("C:\\GT\\REC.DAT", RecordAccess::kReadWriteOrLess,
                                 IfRecordFileMissing::kReturnNull),
            nullptr);
  EXPECT_FALSE(fs::exists(Host("c/GT/REC.DAT")));

  std::unique_ptr<RecordFile> file = files.OpenRecordFile(
      "c:\\gt\\Rec.Dat", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kCreate);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Length(), 0u);
  file->WriteAt(4, "abc");
  EXPECT_EQ(file->Length(), 7u);
  file->WriteAt(0, "XY");
  char buffer[16];
  size_t got = file->ReadAt(1, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, got), std::string("Y\0\0abc", 6));
  EXPECT_EQ(file->ReadAt(7, buffer, sizeof buffer), 0u);
  file->Close();
  EXPECT_EQ(Get("c/GT/Rec.Dat"), std::string("XY\0\0abc", 7));

  std::unique_ptr<RecordFile> reading =
      files.OpenRecordFile("C:\\GT\\REC.DAT", RecordAccess::kRead, IfRecordFileMissing::kFail);
  EXPECT_EQ(reading->Length(), 7u);
  EXPECT_EQ(reading->ReadAt(5, buffer, 1), 1u);
  EXPECT_EQ(buffer[0], 'b');

  for (IfRecordFileMissing if_missing :
       {IfRecordFileMissing::kFail, IfRecordFileMissing::kCreate}) {
    EXPECT_EQ(CodeOf([&] {
                files.OpenRecordFile("C:\\DIR.BBS", RecordAccess::kReadWriteOrLess, if_missing);
              }),
              75);
    EXPECT_EQ(CodeOf([&] {
                files.OpenRecordFile("C:\\NOPE\\R", RecordAccess::kReadWriteOrLess, if_missing);
              }),
              76);
  }
}

// The length of an open record file as long as its name leads to it: a file the host renamed
// another over, or deleted, has none.
TEST_F(RealFileSystemTest, ARecordFileHasALengthWhileItsNameLeadsToIt) {
#ifdef _WIN32
  GTEST_SKIP() << "an open record file can be neither replaced nor deleted on Windows";
#endif
  RealFileSystem files = Standard();
  Put("c/GT/REC.DAT", "abcdef");
  std::unique_ptr<RecordFile> file = files.OpenRecordFile(
      "C:\\GT\\REC.DAT", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kFail);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->LengthWhileNamed(), std::optional<uint64_t>(6));
  fs::resize_file(Host("c/GT/REC.DAT"), 2);
  EXPECT_EQ(file->LengthWhileNamed(), std::optional<uint64_t>(2));
  Put("c/GT/NEW.DAT", "0123456789");
  fs::rename(Host("c/GT/NEW.DAT"), Host("c/GT/REC.DAT"));
  EXPECT_EQ(file->LengthWhileNamed(), std::nullopt);
  EXPECT_EQ(file->Length(), 2u);
  std::unique_ptr<RecordFile> other = files.OpenRecordFile(
      "C:\\GT\\REC.DAT", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kFail);
  fs::remove(Host("c/GT/REC.DAT"));
  EXPECT_EQ(other->LengthWhileNamed(), std::nullopt);
}

TEST_F(RealFileSystemTest, LockIsExclusiveUntilDroppedAndSurvivesOtherDescriptors) {
  using std::chrono::milliseconds;
  RealFileSystem files = Standard();
  RealFileSystem other_run = Standard();
  std::unique_ptr<FileLock> held =
      files.LockExclusive("c:\\gt\\mm\\mm.cnf", milliseconds(0), nullptr);
  ASSERT_NE(held, nullptr);
  // Another descriptor of the file, opened and closed, leaves the lock in place.
  files.OpenRecordFile("C:\\GT\\MM\\MM.CNF", RecordAccess::kRead, IfRecordFileMissing::kFail)
      ->Close();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(other_run.LockExclusive("C:\\GT\\MM\\MM.CNF", milliseconds(250), nullptr), nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(250));
  // Readers and writers are not held back.
  other_run
      .OpenRecordFile("C:\\GT\\MM\\MM.CNF", RecordAccess::kReadWriteOrLess,
                      IfRecordFileMissing::kFail)
      ->WriteAt(0, "C");
  held.reset();
  EXPECT_NE(other_run.LockExclusive("C:\\GT\\MM\\MM.CNF", milliseconds(0), nullptr), nullptr);
  EXPECT_EQ(Get("c/GT/MM/MM.CNF"), "Cnf");
  EXPECT_EQ(Names("c/GT/MM"), std::set<std::string>{"MM.CNF"});
  EXPECT_EQ(CodeOf([&] { files.LockExclusive("C:\\GT\\NONE", milliseconds(0), nullptr); }), 53);
}

TEST_F(RealFileSystemTest, AStopEndsTheWaitForALockThatIsHeld) {
  // Asked at every look at the lock; it says stop at the third.
  struct CountingStop : StopRequest {
    bool Requested() const override { return ++asked >= 3; }
    mutable int asked = 0;
  } stop;
  RealFileSystem files = Standard();
  RealFileSystem other_run = Standard();
  std::unique_ptr<FileLock> held =
      files.LockExclusive("C:\\GT\\MM\\MM.CNF", std::chrono::milliseconds(0), nullptr);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(other_run.LockExclusive("C:\\GT\\MM\\MM.CNF", std::chrono::seconds(60), &stop),
            nullptr);
  EXPECT_EQ(stop.asked, 3);
}

TEST_F(RealFileSystemTest, ReplaceRenamesOverAnExistingFile) {
  RealFileSystem files = Standard();
  Put("c/GT/MM/00001.NEW", "fresh");
  files.Replace("C:\\GT\\MM\\00001.new", "C:\\gt\\mm\\MM.cnf");
  EXPECT_EQ(Get("c/GT/MM/MM.CNF"), "fresh");
  EXPECT_EQ(Names("c/GT/MM"), (std::set<std::string>{"MM.CNF"}));

  // A target that does not exist yet takes the name as written.
  files.Replace("C:\\GT\\MM\\MM.CNF", "C:\\GT\\MM\\Other.Cnf");
  EXPECT_EQ(Names("c/GT/MM"), (std::set<std::string>{"Other.Cnf"}));

  EXPECT_EQ(CodeOf([&] { files.Replace("C:\\GT\\MM\\MISSING", "C:\\GT\\MM\\X"); }), 53);
  EXPECT_EQ(CodeOf([&] { files.Replace("C:\\GT\\MM\\OTHER.CNF", "C:\\NOPE\\X"); }), 76);
  EXPECT_EQ(CodeOf([&] { files.Replace("C:\\GT\\MM\\OTHER.CNF", "C:\\DIR.BBS"); }), 75);
  EXPECT_EQ(Get("c/GT/MM/Other.Cnf"), "fresh");
}

TEST_F(RealFileSystemTest, CaseBlindNamesFollowTheRunsOwnChangesAndTheDirectoryTime) {
  if (names_ignore_case_) GTEST_SKIP() << "the file system itself finds names in any case";
  RealFileSystem files = Standard();
  const fs::path dup = Host("c/dup");
  const auto listed_time = fs::last_write_time(dup);
  EXPECT_FALSE(files.Resolve("C:\\DUP\\new.tmp").exists);

  // A file added behind the directory's time is not seen: the listing is kept.
  Put("c/dup/Hidden.Tmp", "h");
  fs::last_write_time(dup, listed_time);
  EXPECT_FALSE(files.Resolve("C:\\DUP\\HIDDEN.TMP").exists);

  // The run's own creates and renames are entered as they happen.
  files.OpenForWriting("C:\\DUP\\New.Tmp")->Close();
  EXPECT_EQ(files.Resolve("C:\\DUP\\NEW.TMP").path, Host("c/dup/New.Tmp"));
  files.Replace("C:\\DUP\\new.tmp", "C:\\DUP\\Dest.Tmp");
  EXPECT_FALSE(files.Resolve("C:\\DUP\\NEW.TMP").exists);
  EXPECT_EQ(files.Resolve("C:\\DUP\\dest.tmp").path, Host("c/dup/Dest.Tmp"));
  EXPECT_EQ(files.Resolve("C:\\DUP\\aBC").path, Host("c/dup/ABC"));

  // A file the host adds moves the directory's time, and the directory is read again.
  Put("c/dup/Later.Tmp", "l");
  fs::last_write_time(dup, listed_time + std::chrono::seconds(10));
  EXPECT_EQ(files.Resolve("C:\\DUP\\LATER.TMP").path, Host("c/dup/Later.Tmp"));
  EXPECT_EQ(files.Resolve("C:\\DUP\\hidden.tmp").path, Host("c/dup/Hidden.Tmp"));
}

TEST_F(RealFileSystemTest, NamesThatBeginAlikeAreToldApartThroughTheRunsChanges) {
  if (names_ignore_case_) GTEST_SKIP() << "the file system itself finds names in any case";
  Put("c/dup/Message.Ctl", "ctl");
  Put("c/dup/MESSAGE.CTX", "ctx");
  Put("c/dup/message.c", "c");
  RealFileSystem files = Standard();
  EXPECT_EQ(files.Resolve("C:\\DUP\\MESSAGE.CTL").path, Host("c/dup/Message.Ctl"));
  EXPECT_EQ(files.Resolve("C:\\DUP\\message.ctx").path, Host("c/dup/MESSAGE.CTX"));
  EXPECT_EQ(files.Resolve("C:\\DUP\\MESSAGE.C").path, Host("c/dup/message.c"));
  EXPECT_FALSE(files.Resolve("C:\\DUP\\MESSAGE.CT").exists);

  // A rename away from one onto another leaves each remaining name found as itself.
  files.Replace("C:\\DUP\\message.ctx", "C:\\DUP\\MESSAGE.CTL");
  EXPECT_FALSE(files.Resolve("C:\\DUP\\MESSAGE.CTX").exists);
  EXPECT_EQ(files.Resolve("C:\\DUP\\message.ctl").path, Host("c/dup/Message.Ctl"));
  EXPECT_EQ(Get("c/dup/Message.Ctl"), "ctx");
  EXPECT_EQ(files.Resolve("C:\\DUP\\MESSAGE.C").path, Host("c/dup/message.c"));
  EXPECT_EQ(files.Resolve("C:\\DUP\\aBC").path, Host("c/dup/ABC"));
}

TEST_F(RealFileSystemTest, AfterTheRunMakesAWorkFileItsDirectoryIsReadAgainUntilTheNextChange) {
  if (names_ignore_case_) GTEST_SKIP() << "the file system itself finds names in any case";
  RealFileSystem files = Standard();
  const fs::path dup = Host("c/dup");
  const auto listed_time = fs::last_write_time(dup) - std::chrono::seconds(10);
  fs::last_write_time(dup, listed_time);
  files.CreateWorkFile("C:\\DUP\\WORK.TMP", "C:\\DUP\\WORK.TMP")->Close();

  // Even a file added behind the time the names were read at is found.
  Put("c/dup/Late.Tmp", "l");
  fs::last_write_time(dup, listed_time);
  EXPECT_EQ(files.Resolve("C:\\DUP\\LATE.TMP").path, Host("c/dup/Late.Tmp"));

  // The rename takes the time again: a file added behind it is not seen.
  files.CreateWorkFile("C:\\DUP\\WORK.TMP", "C:\\DUP\\WORK.TMP")->Write("work");
  files.Replace("C:\\DUP\\WORK.TMP", "C:\\DUP\\ABC");
  const auto renamed_time = fs::last_write_time(dup);
  Put("c/dup/Hidden.Tmp", "h");
  fs::last_write_time(dup, renamed_time);
  EXPECT_FALSE(files.Resolve("C:\\DUP\\HIDDEN.TMP").exists);
  EXPECT_FALSE(files.Resolve("C:\\DUP\\work.tmp").exists);
  EXPECT_EQ(Get("c/dup/ABC"), "work");
}

TEST_F(RealFileSystemTest, DirectoriesFoundOnceStandUntilTheRunChangesTheirDirectory) {
  if (names_ignore_case_) GTEST_SKIP() << "the file system itself finds names in any case";
  RealFileSystem files = Standard();
  Put("c/sub/f.txt", "f");
  EXPECT_EQ(files.Resolve("C:\\SUB\\f.txt").path, Host("c/sub/f.txt"));

  // The host makes a directory named as written: the one found first still stands.
  fs::create_directories(Host("c/SUB"));
  EXPECT_EQ(files.Resolve("C:\\SUB\\f.txt").path, Host("c/sub/f.txt"));
  EXPECT_EQ(files.Resolve("C:\\DIR.BBS\\..\\SUB\\f.txt").path, Host("c/sub/f.txt"));

  // A change the run makes in the drive's root looks at its names again.
  files.OpenForWriting("C:\\NEW.TXT")->Close();
  EXPECT_EQ(files.Resolve("C:\\SUB\\f.txt").path, Host("c/SUB/f.txt"));
  EXPECT_EQ(files.Resolve("C:\\sub\\f.txt").path, Host("c/sub/f.txt"));
  EXPECT_TRUE(files.Resolve("C:\\sub\\F.TXT").exists);
}

}  // namespace
}  // namespace kovisk::platform
