#include "platform/files/directory_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/real_file_system_fixture.h"

namespace kovisk::platform {
namespace {

namespace fs = std::filesystem;

class DirectoryCacheTest : public test_support::RealFileSystemTest {
 protected:
  DirectoryCache cache_;
};

std::string Lower(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return name;
}

// A message directory's listing, kept up to date with the run's own creates, renames and
// deletes: every name is found in any case, a name that is gone is not, and names that share
// their length and first seven bytes (more of them than a key's count holds) are told apart.
TEST_F(DirectoryCacheTest, FindsTheNamesAsTheRunChangesThem) {
  std::vector<std::string> names;
  char name[16];
  for (int i = 1; i <= 600; ++i) {
    std::snprintf(name, sizeof name, "%05d.MES", i);
    names.push_back(name);
  }
  for (int i = 1; i <= 300; ++i) {
    std::snprintf(name, sizeof name, "SAMEKEY%03d", i);
    names.push_back(name);
  }
  for (const std::string& entry : names) Put("c/many/" + entry, "x");
  const std::string dir = Host("c/many");
  const auto found = [&](const std::string& asked) { return cache_.FindIgnoringCase(dir, asked); };

  for (const std::string& entry : names) {
    EXPECT_EQ(found(Lower(entry)), Host("c/many/" + entry)) << entry;
  }
  EXPECT_EQ(found("TEMP.BAK"), std::nullopt);
  EXPECT_EQ(found("samekey301"), std::nullopt);

  // The work file made, then renamed over a bundle: found while it is there, gone after.
  Put("c/many/TEMP.BAK", "work");
  cache_.Created(Host("c/many/TEMP.BAK"));
  EXPECT_EQ(found("temp.bak"), Host("c/many/TEMP.BAK"));
  fs::rename(Host("c/many/TEMP.BAK"), Host("c/many/00007.MES"));
  cache_.Renamed(Host("c/many/TEMP.BAK"), Host("c/many/00007.MES"));
  EXPECT_EQ(found("temp.bak"), std::nullopt);
  EXPECT_EQ(found("00007.mes"), Host("c/many/00007.MES"));

  // Every name of the shared key but the last deleted, one after another.
  for (int i = 1; i < 300; ++i) {
    std::snprintf(name, sizeof name, "SAMEKEY%03d", i);
    fs::remove(Host(std::string("c/many/") + name));
    cache_.Changed(Host(std::string("c/many/") + name), DirectoryCache::NameNow::kGone);
    EXPECT_EQ(found(Lower(name)), std::nullopt) << name;
  }
  EXPECT_EQ(found("samekey300"), Host("c/many/SAMEKEY300"));
  EXPECT_EQ(found("00600.mes"), Host("c/many/00600.MES"));
  // Names made by the run after the listing was read, more than its counts had room for.
  for (int i = 1; i <= 2000; ++i) {
    std::snprintf(name, sizeof name, "N%04d.NEW", i);
    Put(std::string("c/many/") + name, "n");
    cache_.Changed(Host(std::string("c/many/") + name), DirectoryCache::NameNow::kExists);
  }
  EXPECT_EQ(found("n0001.new"), Host("c/many/N0001.NEW"));
  EXPECT_EQ(found("n2000.new"), Host("c/many/N2000.NEW"));
  EXPECT_EQ(found("n2001.new"), std::nullopt);
  EXPECT_EQ(found("00001.mes"), Host("c/many/00001.MES"));
}

}  // namespace
}  // namespace kovisk::platform
