/*
 * Checks the in-memory file tree against the rules that its users lean on: how path texts become
 * keys, which number a failure carries, and when written bytes can be seen. Each test builds its
 * own MemoryFileSystem, so nothing carries over between them. Paths are spelled differently on
 * purpose within a test, so that a lookup that skipped the normalizing would fail.
 */
#include "testing/memory_file_system.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/errors/failure.h"
#include "testing/test_support.h"

namespace kovisk::test_support {
namespace {

using platform::IfMissing;
using platform::IfRecordFileMissing;
using platform::RecordAccess;

TEST(MemoryFileSystemTest, KeysAreCaseBlindDosTexts) {
  struct Case {
    const char* path;
    const char* key;
  } cases[] = {
      {"c:\\gt\\mm.cnf", "C:\\GT\\MM.CNF"},
      {"C:/GT//MM.CNF\\", "C:\\GT\\MM.CNF"},
      {"\\GT\\MM.CNF", "C:\\GT\\MM.CNF"},
      {"gt\\mm.cnf", "C:\\GT\\MM.CNF"},
      {"d:", "D:\\"},
      {"c:\\NOSUCH\\..\\..\\gt\\.\\mm.cnf", "C:\\GT\\MM.CNF"},
  };
  // Key is static and works on the text alone, so NOSUCH need not exist. In the last case the
  // first ".." drops NOSUCH, the second finds nothing left to drop and stays at the root, and "."
  // vanishes, which leaves GT\MM.CNF.
  for (const Case& c : cases) EXPECT_EQ(MemoryFileSystem::Key(c.path), c.key) << c.path;

  MemoryFileSystem files;
  files.AddFile("C:\\GT\\MM.CNF", "cnf");
  std::unique_ptr<platform::InputFile> file =
      files.OpenForReading("c:/gt/Mm.Cnf", IfMissing::kFail);
  EXPECT_EQ(ReadAll(*file), "cnf");
  EXPECT_EQ(files.Files(), (std::map<std::string, std::string>{{"C:\\GT\\MM.CNF", "cnf"}}));
}

TEST(MemoryFileSystemTest, MissingDirectoriesFilesAndDirectoriesAsFiles) {
  MemoryFileSystem files;
  files.AddFile("C:\\GT\\MM\\MM.CNF", "");
  files.AddDirectory("C:\\EMPTY");
  // kReturnNull covers only a missing file in a directory that exists; the table below shows that
  // a missing directory still fails with 76.
  EXPECT_EQ(files.OpenForReading("C:\\GT\\NONE", IfMissing::kReturnNull), nullptr);
  EXPECT_EQ(
      files.OpenRecordFile("C:\\GT\\NONE", RecordAccess::kRead, IfRecordFileMissing::kReturnNull),
      nullptr);
  struct Case {
    const char* name;
    std::function<void()> call;
    int code;
  } cases[] = {
      {"read missing", [&] { files.OpenForReading("C:\\GT\\NONE", IfMissing::kFail); }, 53},
      {"read in missing dir", [&] { files.OpenForReading("C:\\NOPE\\X", IfMissing::kReturnNull); },
       76},
      {"write in missing dir", [&] { files.OpenForWriting("C:\\NOPE\\X"); }, 76},
      {"record missing",
       [&] {
         files.OpenRecordFile("C:\\GT\\NONE", RecordAccess::kRead, IfRecordFileMissing::kFail);
       },
       53},
      {"record in missing dir",
       [&] {
         // Even kCreate makes only the file, never the directory on its way.
         files.OpenRecordFile("C:\\NOPE\\X", RecordAccess::kRead, IfRecordFileMissing::kCreate);
       },
       76},
      {"directory as file", [&] { files.OpenForReading("C:\\GT\\MM", IfMissing::kFail); }, 75},
      {"write a directory", [&] { files.OpenForWriting("C:\\EMPTY"); }, 75},
      {"delete missing", [&] { files.Delete("C:\\GT\\NONE"); }, 53},
      {"replace missing", [&] { files.Replace("C:\\GT\\NONE", "C:\\GT\\MM\\MM.CNF"); }, 53},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.call), c.code) << c.name;
  // The refused calls must leave nothing behind: MM.CNF is still the only file.
  EXPECT_EQ(files.Files().size(), 1u);
}

TEST(MemoryFileSystemTest, ContentIsVisibleWhileWriting) {
  MemoryFileSystem files;
  files.AddFile("C:\\GT\\OUT.TXT", "old");
  std::unique_ptr<platform::OutputFile> out = files.OpenForWriting("c:\\gt\\out.txt");
  // Opening for writing empties the file at once, before the first Write.
  EXPECT_EQ(files.Contents("C:\\GT\\OUT.TXT"), "");
  out->Write("piece");
  EXPECT_EQ(files.Contents("C:\\GT\\OUT.TXT"), "piece");
  out->Close();
  EXPECT_EQ(CodeOf([&] { out->Write("late"); }), 52);
}

TEST(MemoryFileSystemTest, RecordFilesDeleteAndReplace) {
  MemoryFileSystem files;
  files.AddDirectory("C:\\GT");
  std::unique_ptr<platform::RecordFile> record = files.OpenRecordFile(
      "C:\\GT\\REC", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kCreate);
  // Writing at offset 2 of an empty file fills the gap with two zero bytes, so the length is 2 + 2
  // = 4.
  record->WriteAt(2, "ab");
  EXPECT_EQ(record->Length(), 4u);
  // The explicit length 4 is needed because the literal begins with a zero byte and would
  // otherwise give an empty string.
  EXPECT_EQ(files.Contents("C:\\GT\\REC"), std::string("\0\0ab", 4));
  char buffer[8];
  // Only one of the 4 bytes lies at offset 3 or later. A read that starts past the end gives 0 and
  // does not fail.
  EXPECT_EQ(record->ReadAt(3, buffer, sizeof buffer), 1u);
  EXPECT_EQ(record->ReadAt(9, buffer, sizeof buffer), 0u);

  files.AddFile("C:\\GT\\TARGET", "old");
  files.Replace("C:\\GT\\REC", "c:\\gt\\target");
  EXPECT_FALSE(files.Exists("C:\\GT\\REC"));
  EXPECT_EQ(files.Contents("C:\\GT\\TARGET"), std::string("\0\0ab", 4));
  files.Delete("C:\\GT\\TARGET");
  EXPECT_TRUE(files.Files().empty());
}

}  // namespace
}  // namespace kovisk::test_support
