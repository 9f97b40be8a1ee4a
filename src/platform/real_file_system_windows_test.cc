#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/real_file_system.h"
#include "testing/test_support.h"

namespace kovisk::platform {
namespace {

namespace fs = std::filesystem;

TEST(RealFileSystemWindowsTest, CurrentDriveIsFoundInAnyLetterCaseFromASubdirectory) {
  fs::path root = test_support::NewTemporaryDirectory("kovisk-rfsw");
  fs::create_directories(root / "c" / "gt" / "netmail");
  fs::create_directories(root / "c" / "MAILOUT");
  std::ofstream(root / "c" / "MAILOUT" / "GCONSOL.CTL", std::ios::binary) << "ctl";
  std::string upper = root.string();
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  for (const std::string& drive : {upper + "\\C\\", root.string() + "/c", upper + "\\c"}) {
    RealFileSystem files({{'C', drive}, {'D', root.string()}},
                         (root / "c" / "gt" / "netmail").string());
    RealFileSystem::HostPath resolved = files.Resolve("\\MAILOUT\\GCONSOL.CTL");
    EXPECT_TRUE(resolved.exists) << drive;
    EXPECT_TRUE(fs::equivalent(resolved.path, root / "c" / "MAILOUT" / "GCONSOL.CTL")) << drive;
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace kovisk::platform
