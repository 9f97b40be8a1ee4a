/*
 * Exercises RealFileSystem against real Windows files: resolving DOS paths onto host folders, and
 * what happens when a file is read-only, held open by another handle or deeper than 260
 * characters. Most tests put files under the fixture's root by host path, call the file system
 * with the matching DOS path, then read the host files back to see what changed. Refusals are
 * caught as failures whose code, hint and DOS path are compared. Holds, locks and open files are
 * released before the tree is read back or removed wherever they could stand in the way.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/files/os_files.h"
#include "platform/files/real_file_system.h"
#include "platform/system/windows_text.h"
#include "testing/disk_files.h"
#include "testing/held_file.h"
#include "testing/real_file_system_fixture.h"
#include "testing/test_support.h"

namespace kovisk::platform {
namespace {

namespace fs = std::filesystem;

TEST(RealFileSystemWindowsTest, CurrentDriveIsFoundInAnyLetterCaseFromASubdirectory) {
  // The tree is built by hand here because the drive folders themselves have to be spelled in
  // several ways.
  fs::path root = test_support::NewTemporaryDirectory("kovisk-rfsw");
  fs::create_directories(root / "c" / "gt" / "netmail");
  test_support::WriteFile(root / "c" / "MAILOUT" / "GCONSOL.CTL", "ctl");
  std::string upper = root.string();
  for (char& c : upper) {
    // Subtracting 32 turns an ASCII small letter into its capital, so 'a' (97) becomes 'A' (65).
    // Other bytes stay as they are, and Windows still finds the same folder.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  // Capitals with a trailing backslash, a forward slash, and capitals with a small last part all
  // name the same folder, and each must be recognised as holding the working directory.
  for (const std::string& drive : {upper + "\\C\\", root.string() + "/c", upper + "\\c"}) {
    // D is mapped to the root, which also contains the working directory. The deeper mapping, C,
    // has to win: taken on D, \MAILOUT would be looked for directly under the root, where there is
    // none.
    RealFileSystem files({{'C', drive}, {'D', root.string()}},
                         (root / "c" / "gt" / "netmail").string());
    RealFileSystem::HostPath resolved = files.Resolve("\\MAILOUT\\GCONSOL.CTL");
    EXPECT_TRUE(resolved.exists) << drive;
    EXPECT_TRUE(fs::equivalent(resolved.path, root / "c" / "MAILOUT" / "GCONSOL.CTL")) << drive;
  }
  fs::remove_all(root);
}

using test_support::CodeOf;
using test_support::HintOf;
using test_support::RealFileSystemTest;

TEST_F(RealFileSystemTest, OutsideEveryDriveTheWorkingDirectorysOwnDriveIsCurrent) {
  // With no mapping at all (a host on the Windows drives themselves), and with mappings when
  // GTPATH's drive is not one of them, the current drive is the Windows drive that the working
  // directory lies on.
  const std::string own = root_.substr(0, 3);  // "C:\"
  // The drive letter and rooted path below are cut out at fixed positions, so a root without a
  // leading letter, colon and backslash would make them meaningless.
  ASSERT_EQ(own.substr(1), ":\\") << root_;
  Put("d/work/MAILOUT/GCONSOL.CTL", "ctl");
  // Made one at a time: a file system holds the directories it keeps open, and is not copied.
  const std::function<RealFileSystem()> made[] = {
      [&] { return RealFileSystem({}, Host("d/work"), 'C'); },
      [&] {
        // The working directory c lies outside M's folder d/work, and Q is not mapped, so neither
        // the mapping nor the letter can supply the current drive.
        return RealFileSystem({{'M', Host("d/work")}}, Host("c"), 'Q');
      }};
  for (const auto& make : made) {
    RealFileSystem files = make();
    // Drops the three characters of the drive root and puts one backslash back, so a host path
    // starting C:\tmp becomes \tmp. The small letters differ from the file as it was put.
    const std::string rooted = "\\" + Host("d/work/mailout/gconsol.ctl").substr(3);
    RealFileSystem::HostPath resolved = files.Resolve(rooted);
    EXPECT_TRUE(resolved.exists) << rooted;
    EXPECT_TRUE(fs::equivalent(resolved.path, Host("d/work/MAILOUT/GCONSOL.CTL"))) << rooted;
    try {
      files.OpenForReading("\\KOVISK-NONE\\GCONSOL.CTL", IfMissing::kFail);
      // Reached if the open did not throw. It records a failure without throwing, so the handler
      // below is not entered by it.
      ADD_FAILURE();
    } catch (const Failure& failure) {
      // The first two characters of the drive root, such as C:, must appear in the hint, so the
      // user can see which drive a path without a letter was taken on.
      EXPECT_NE(HintOf(failure).find("so the current drive is " + own.substr(0, 2) +
                                     ", the Windows drive of the working directory"),
                std::string::npos)
          << HintOf(failure);
    }
  }
}

TEST_F(RealFileSystemTest, WorkFileIsCreatedNewOverAnOldOneAndNeverOverADirectory) {
  RealFileSystem files = Standard();
  // The old text is longer than the new, so writing over it in place would leave a tail that the
  // comparison below would show.
  Put("c/temp.bak", "old work, longer than the new");
  // Leaving out the write permission sets the read-only attribute on Windows. An old work file in
  // that state must still give way, unlike a read-only bundle, which the next test expects to be
  // refused.
  fs::permissions(Host("c/temp.bak"), fs::perms::owner_read);
  std::unique_ptr<OutputFile> work = files.CreateWorkFile("C:\\TEMP.BAK", "C:\\00001.MES");
  work->Write("new work");
  work->Close();
  EXPECT_EQ(Get("c/temp.bak"), "new work");
  EXPECT_EQ(CodeOf([&] { files.CreateWorkFile("C:\\DIR.BBS", "C:\\DIR.BBS"); }), 75);
  EXPECT_TRUE(fs::is_directory(Host("c/dir.bbs")));
}

TEST_F(RealFileSystemTest, AReadOnlyFileIsRefusedBeforeAnythingIsMadeOrChanged) {
  RealFileSystem files = Standard();
  Put("c/00001.MES", "bundle");
  Put("c/00003.MSG", "text");
  Put("c/MESSAGE.CTL", std::string(128, 'r'));
  for (const char* name : {"c/00001.MES", "c/00003.MSG", "c/MESSAGE.CTL"}) {
    ASSERT_TRUE(::SetFileAttributesW(fs::path(Host(name)).c_str(), FILE_ATTRIBUTE_READONLY));
  }
  // The read-only file is the bundle, the second argument, not the work file being made. The
  // refusal has to come before TEMP.BAK exists, or a run would do its work and fail at the final
  // replace.
  const test_support::CaughtFailure work =
      test_support::FailureOf([&] { files.CreateWorkFile("C:\\TEMP.BAK", "C:\\00001.MES"); });
  EXPECT_EQ(work.code, 70);
  EXPECT_NE(work.hint.find("attrib -r"), std::string::npos) << work.hint;
  EXPECT_FALSE(fs::exists(Host("c/TEMP.BAK")));
  const test_support::CaughtFailure text =
      test_support::FailureOf([&] { files.OpenForWriting("C:\\00003.MSG"); });
  EXPECT_EQ(text.code, 70);
  EXPECT_NE(text.hint.find("attrib -r"), std::string::npos) << text.hint;
  EXPECT_EQ(Get("c/00003.MSG"), "text");
  // The message base opens for reading, and says why it cannot be written before a write.
  std::unique_ptr<RecordFile> base = files.OpenRecordFile(
      "C:\\MESSAGE.CTL", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kFail);
  const test_support::CaughtFailure writable =
      test_support::FailureOf([&] { base->CheckWritable(); });
  EXPECT_EQ(writable.code, 70);
  EXPECT_NE(writable.hint.find("attrib -r"), std::string::npos) << writable.hint;
  // Closes the message base before its attributes are put back.
  base.reset();
  // Windows will not delete a file marked read-only, so the mark is cleared to let the tree be
  // removed afterwards.
  for (const char* name : {"c/00001.MES", "c/00003.MSG", "c/MESSAGE.CTL"}) {
    ::SetFileAttributesW(fs::path(Host(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(RealFileSystemTest, AWorkFileTakesTheHiddenSystemAndArchiveAttributesOfItsBundle) {
  RealFileSystem files = Standard();
  Put("c/00001.MES", "bundle");
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(::SetFileAttributesW(fs::path(Host("c/00001.MES")).c_str(), kept));
  std::unique_ptr<OutputFile> work = files.CreateWorkFile("C:\\TEMP.BAK", "C:\\00001.MES");
  work->Write("new bundle");
  work->Close();
  files.Replace("C:\\TEMP.BAK", "C:\\00001.MES");
  EXPECT_EQ(Get("c/00001.MES"), "new bundle");
  const DWORD attributes = ::GetFileAttributesW(fs::path(Host("c/00001.MES")).c_str());
  // The mask also takes in system and read-only, which were not set on the bundle, so the result
  // must have both clear as well as hidden and archive set. Bits outside the mask, which the
  // volume may set by itself, are ignored.
  EXPECT_EQ(attributes & (kept | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY), kept);
}

using test_support::HeldFile;
using test_support::Sharing;

// Some failures carry this as their whole hint, while a refused replace adds to it what became of
// the two texts.
constexpr std::string_view kInUse =
    "the file is in use by another program: close it and run kovisk again";

// The ways a reader holds a file and keeps others from deleting or renaming it.
struct Holder {
  const char* name;
  Sharing sharing;
};
// None of these shares deletion, which Windows requires before another handle may rename or
// replace the file. Sharing::kEverything is left out because it does permit that, and it has a
// test of its own.
constexpr Holder kDeleteRefusingHolders[] = {
    {"no sharing", Sharing::kNothing},
    {"read shared", Sharing::kRead},
    {"read and write shared", Sharing::kReadAndWrite},
};

TEST_F(RealFileSystemTest, ReplaceKeepsTheOldFileWhenTheNewOneIsHeldOpen) {
  // Another program that holds the bundle without letting it be deleted makes the replace
  // fail with 75, named as a file in use; both files stay as they were.
  RealFileSystem files = Standard();
  for (const Holder& holder : kDeleteRefusingHolders) {
    Put("c/00001.MES", "old bundle");
    Put("c/TEMP.BAK", "new bundle");
    HeldFile held(Host("c/00001.MES"), holder.sharing);
    ASSERT_TRUE(held.held()) << holder.name;
    const test_support::CaughtFailure refused =
        test_support::FailureOf([&] { files.Replace("C:\\TEMP.BAK", "C:\\00001.MES"); });
    // Let go before the files are read back, since a holder that shares nothing would make those
    // reads fail too.
    held.Close();
    EXPECT_EQ(refused.code, 75) << holder.name;
    // The failure names the destination, the file that is held, rather than the work file that was
    // to be moved.
    EXPECT_EQ(refused.dos_path, "C:\\00001.MES") << holder.name;
    EXPECT_EQ(refused.hint, std::string(kInUse) +
                                "; the new text is in TEMP.BAK beside it, and the old text is "
                                "unchanged")
        << holder.name;
    EXPECT_EQ(Get("c/00001.MES"), "old bundle") << holder.name;
    EXPECT_EQ(Get("c/TEMP.BAK"), "new bundle") << holder.name;
    // The same call works once the holder is gone, which shows that the refused one left both
    // files fit for another try.
    files.Replace("C:\\TEMP.BAK", "C:\\00001.MES");
    EXPECT_EQ(Get("c/00001.MES"), "new bundle") << holder.name;
    EXPECT_FALSE(fs::exists(Host("c/TEMP.BAK"))) << holder.name;
  }
}

TEST_F(RealFileSystemTest, ReplaceNamesAHeldWorkFile) {
  RealFileSystem files = Standard();
  // Here the source of the rename is held instead of the destination. The code is again 75, but
  // the hint must give the work file's host path, so the user closes the right file.
  for (Sharing sharing : {Sharing::kNothing, Sharing::kRead}) {
    Put("c/00001.MES", "old bundle");
    Put("c/TEMP.BAK", "new bundle");
    HeldFile held(Host("c/TEMP.BAK"), sharing);
    ASSERT_TRUE(held.held());
    const test_support::CaughtFailure refused =
        test_support::FailureOf([&] { files.Replace("C:\\TEMP.BAK", "C:\\00001.MES"); });
    held.Close();
    EXPECT_EQ(refused.code, 75) << refused.hint;
    EXPECT_NE(refused.hint.find("the new file " + Host("c/TEMP.BAK") +
                                " is in use by another program: close it and run kovisk again"),
              std::string::npos)
        << refused.hint;
    EXPECT_EQ(Get("c/00001.MES"), "old bundle");
    EXPECT_EQ(Get("c/TEMP.BAK"), "new bundle");
  }
}

TEST_F(RealFileSystemTest, AHeldFileIsNamedAsInUseAndLeftAsItWas) {
  RealFileSystem files = Standard();
  struct Case {
    const char* name;
    const char* file;  // the one held
    Sharing sharing;
    std::function<void()> call;
    // Expected failure code: 75 where a work file is being made, 70 for the other calls. The work
    // file shared for reading and writing also expects 75, since an old one has to be deleted and
    // that is not shared.
    int code;
  } cases[] = {
      {"a text read", "c/00003.MSG", Sharing::kNothing,
       [&] { files.OpenForReading("C:\\00003.MSG", IfMissing::kFail); }, 70},
      {"a text written, no sharing", "c/00003.MSG", Sharing::kNothing,
       [&] { files.OpenForWriting("C:\\00003.MSG"); }, 70},
      {"a text written, read shared", "c/00003.MSG", Sharing::kRead,
       [&] { files.OpenForWriting("C:\\00003.MSG"); }, 70},
      {"an old work file, no sharing", "c/TEMP.BAK", Sharing::kNothing,
       [&] { files.CreateWorkFile("C:\\TEMP.BAK", "C:\\00001.MES"); }, 75},
      {"an old work file, read and write shared", "c/TEMP.BAK", Sharing::kReadAndWrite,
       [&] { files.CreateWorkFile("C:\\TEMP.BAK", "C:\\00001.MES"); }, 75},
      {"the message base, no sharing", "c/MESSAGE.CTL", Sharing::kNothing,
       [&] {
         // Sharing nothing shuts out reading as well, so the permitted fallback to less than
         // read-write access cannot help and the open itself fails. A holder that shares reading
         // gets a different outcome in a later test.
         files.OpenRecordFile("C:\\MESSAGE.CTL", RecordAccess::kReadWriteOrLess,
                              IfRecordFileMissing::kFail);
       },
       70},
      {"the message base's lock, no sharing", "c/MESSAGE.CTL", Sharing::kNothing,
       [&] { files.LockExclusive("C:\\MESSAGE.CTL", std::chrono::milliseconds(0), nullptr); }, 70},
  };
  for (const Case& c : cases) {
    // All four files are put afresh in each round, so one case cannot affect the next.
    Put("c/00001.MES", "bundle");
    Put("c/00003.MSG", "text");
    Put("c/TEMP.BAK", "old work");
    Put("c/MESSAGE.CTL", std::string(128, 'r'));
    // Taken before the call, so a file added, removed or renamed by the refused call shows up as a
    // difference.
    const auto before = Names("c");
    HeldFile held(Host(c.file), c.sharing);
    ASSERT_TRUE(held.held()) << c.name;
    const test_support::CaughtFailure failure = test_support::FailureOf(c.call);
    held.Close();
    EXPECT_EQ(failure.code, c.code) << c.name;
    EXPECT_EQ(failure.hint, kInUse) << c.name;
    // The expected DOS path is built from the held file's last part: c/00003.MSG gives
    // C:\00003.MSG.
    EXPECT_EQ(Key(failure.dos_path),
              Key(std::string("C:\\") + fs::path(c.file).filename().string()))
        << c.name;
    EXPECT_EQ(Names("c"), before) << c.name;
    EXPECT_EQ(Get("c/00003.MSG"), "text") << c.name;
    EXPECT_EQ(Get("c/TEMP.BAK"), "old work") << c.name;
  }
}

TEST_F(RealFileSystemTest, AnOldWorkFileHeldWithItsDeletionSharedIsNamedAsInUse) {
  // Its delete waits for the other program to close it, and keeps the name meanwhile (where
  // the system removes the name at once, the new work file is simply made).
  RealFileSystem files = Standard();
  Put("c/00001.MES", "bundle");
  Put("c/TEMP.BAK", "old work");
  HeldFile held(Host("c/TEMP.BAK"), Sharing::kEverything);
  ASSERT_TRUE(held.held());
  // Declared outside the lambda so the file outlives the call. A null pointer afterwards means the
  // call failed.
  std::unique_ptr<OutputFile> work;
  const test_support::CaughtFailure failure = test_support::FailureOf(
      [&] { work = files.CreateWorkFile("C:\\TEMP.BAK", "C:\\00001.MES"); });
  // Both outcomes are accepted, as they depend on how the system deletes an open file. When the
  // work file was made there is no failure to look at, and TEMP.BAK is not compared because its
  // fate differs between the two.
  if (work == nullptr) {
    EXPECT_EQ(failure.hint, kInUse) << failure.code;
  }
  work.reset();
  held.Close();
  EXPECT_EQ(Get("c/00001.MES"), "bundle");
}

TEST_F(RealFileSystemTest, AMessageBaseThatAReaderKeepsFromWritingIsReadAndSaysWhy) {
  // A viewer that shares reading only: the records can be read, and a write is refused
  // before it is tried, named as a file in use.
  RealFileSystem files = Standard();
  Put("c/MESSAGE.CTL", std::string(128, 'r'));
  HeldFile held(Host("c/MESSAGE.CTL"), Sharing::kRead);
  ASSERT_TRUE(held.held());
  std::unique_ptr<RecordFile> base = files.OpenRecordFile(
      "C:\\MESSAGE.CTL", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kFail);
  // Getting the length shows that the open fell back to reading instead of failing, although the
  // holder denies writing.
  EXPECT_EQ(base->Length(), 128u);
  const test_support::CaughtFailure writable =
      test_support::FailureOf([&] { base->CheckWritable(); });
  EXPECT_EQ(writable.code, 70);
  // What became of the run's work is the request scan's to add.
  EXPECT_EQ(writable.hint, kInUse);
  EXPECT_EQ(writable.dos_path, "C:\\MESSAGE.CTL");
  base.reset();
  held.Close();
  EXPECT_EQ(Get("c/MESSAGE.CTL"), std::string(128, 'r'));
}

// Removes a tree of any depth, which the C++ library's calls cannot do past 260 characters.
void RemoveTree(const std::string& dir) {
  for (const std::string& name :
       internal::DirectoryNames(dir).value_or(std::vector<std::string>{})) {
    const std::string path = internal::JoinHostPath(dir, name);
    if (internal::KindOf(path) == internal::EntryKind::kDirectory) {
      RemoveTree(path);
    } else {
      ::DeleteFileW(internal::SystemPath(path).c_str());
    }
  }
  ::RemoveDirectoryW(internal::SystemPath(dir).c_str());
}

TEST_F(RealFileSystemTest, ADriveFolderOf300CharactersServesAsAnyOther) {
  // Past the length Windows takes without the long form; names found ignoring case, a new
  // file made and renamed over its bundle, the lock, the current drive from a directory in it.
  std::string folder = "c";
  while (folder.size() < 300) folder += "/a-folder-name-of-forty-characters-each-x";
  Put(folder + "/GT/NETMAIL/GTMSGS/00001.MES", "old bundle");
  Put(folder + "/GT/NETMAIL/MESSAGE.CTL", "records");
  fs::create_directories(Host(folder + "/mailout"));
  // Guards the test's premise: with a shorter path the checks below could pass without touching
  // the long form.
  ASSERT_GE(Host(folder + "/GT/NETMAIL/GTMSGS/00001.MES").size(), 300u);
  RealFileSystem files({{'C', Host(folder)}}, Host(folder + "/GT/NETMAIL"));
  // The path has no drive letter, so it also depends on C being found as the current drive from
  // the long working directory.
  EXPECT_EQ(test_support::ReadAll(
                *files.OpenForReading("\\gt\\netmail\\gtmsgs\\00001.mes", IfMissing::kFail)),
            "old bundle");
  std::unique_ptr<RecordFile> records = files.OpenRecordFile(
      "C:\\GT\\NETMAIL\\MESSAGE.CTL", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kFail);
  EXPECT_EQ(records->Length(), 7u);
  // Overwrites one byte in place, turning "records" into "Records" with the length still 7.
  records->WriteAt(0, "R");
  records->Close();
  std::unique_ptr<FileLock> lock =
      files.LockExclusive("C:\\GT\\NETMAIL\\MESSAGE.CTL", std::chrono::milliseconds(0), nullptr);
  EXPECT_NE(lock, nullptr);
  std::unique_ptr<OutputFile> work = files.OpenForWriting("C:\\GT\\NETMAIL\\GTMSGS\\TEMP.BAK");
  work->Write("new bundle");
  work->Close();
  files.Replace("C:\\GT\\NETMAIL\\GTMSGS\\TEMP.BAK", "C:\\GT\\NETMAIL\\GTMSGS\\00001.MES");
  EXPECT_EQ(Get(folder + "/GT/NETMAIL/GTMSGS/00001.MES"), "new bundle");
  // Read while the lock is still held, so the lock must leave the file open to ordinary readers.
  EXPECT_EQ(Get(folder + "/GT/NETMAIL/MESSAGE.CTL"), "Records");
  // The bundle alone may remain, which shows that the replace moved TEMP.BAK instead of copying
  // it. A listing that failed would not compare equal either.
  EXPECT_EQ(internal::DirectoryNames(Host(folder + "/GT/NETMAIL/GTMSGS")),
            std::vector<std::string>{"00001.MES"});
  // The folder was created as mailout and is asked for in capitals. Nothing is written, so opening
  // and closing alone must leave a file behind.
  std::unique_ptr<OutputFile> control = files.OpenForWriting("\\MAILOUT\\GCONSOL.CTL");
  control->Close();
  EXPECT_TRUE(fs::exists(Host(folder + "/MAILOUT/GCONSOL.CTL")));
  // The lock is dropped first, as a handle still open on MESSAGE.CTL could keep it and the folders
  // above it from being removed.
  lock.reset();
  RemoveTree(Host("c"));
}

}  // namespace
}  // namespace kovisk::platform
