#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "platform/errors/failure.h"
#include "platform/files/user_files.h"
#include "testing/disk_files.h"

namespace kovisk::platform {
namespace {

// The owner of a file and a user's home come from the user database, as DOSBox's shell reads
// "~" and "~name".
TEST(UserFilesPosixTest, OwnersAndHomesComeFromTheUserDatabase) {
  const std::filesystem::path dir = test_support::NewTemporaryDirectory("kovisk-owner");
  const std::string file = (dir / "dosbox.conf").string();
  test_support::WriteFile(file, "[autoexec]\n");
  SystemUserFiles files;
  std::optional<FileOwner> owner = files.OwnerOf(file);
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->id, std::to_string(::geteuid()));
  if (owner->name) {
    EXPECT_EQ(files.HomeOf(*owner->name), owner->home);
  }
  EXPECT_EQ(files.HomeOf("kovisk-no-such-user"), std::nullopt);
  EXPECT_EQ(files.HomeOf(""), std::nullopt);
  EXPECT_EQ(files.HomeOf(std::string("root\0x", 6)), std::nullopt);
  try {
    files.OwnerOf((dir / "none.conf").string());
    ADD_FAILURE() << "a missing file has an owner";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), static_cast<int>(FailureCode::kFileNotFound));
  }
  // A file whose owner the database does not know, as one unpacked from another system.
  uid_t stranger = 54321;
  while (::getpwuid(stranger) != nullptr) ++stranger;
  if (::geteuid() == 0 && ::chown(file.c_str(), stranger, static_cast<gid_t>(-1)) == 0) {
    owner = files.OwnerOf(file);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->id, std::to_string(stranger));
    EXPECT_EQ(owner->name, std::nullopt);
    EXPECT_EQ(owner->home, std::nullopt);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kovisk::platform
