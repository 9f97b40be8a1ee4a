/*
 * Checks the messages of the codes and what a Failure takes from the scopes around it. Scopes are
 * nested in blocks, and failures are made inside and after them, to show that the innermost one
 * counts and that the outer one is back in force afterwards.
 */
#include "platform/errors/failure.h"

#include <gtest/gtest.h>

#include <string>

namespace kovisk::platform {
namespace {

TEST(FailureMessageTest, GivesTheMessageOfEachCode) {
  struct Case {
    int code;
    const char* message;
  } cases[] = {
      {5, "Illegal function call"},   {52, "Bad file name or number"}, {53, "File not found"},
      {57, "Device I/O error"},       {62, "Input past end of file"},  {72, "Disk-media error"},
      {75, "Path/File access error"}, {76, "Path not found"},          {0, "Unprintable error"},
      {1, "Unprintable error"},       {56, "Unprintable error"},       {77, "Unprintable error"},
      {-53, "Unprintable error"},
  };
  // Besides codes of the table, the cases take numbers below it, the gap at 56, the 77 just past
  // its end and a negative one.
  for (const Case& c : cases) EXPECT_EQ(FailureMessage(c.code), c.message) << c.code;
}

TEST(FailureTest, RecordsTheInnermostOperation) {
  EXPECT_EQ(Failure(FailureCode::kFileNotFound).operation(), "");
  Failure outside(FailureCode::kFileNotFound);
  EXPECT_EQ(outside.code(), 53);
  EXPECT_EQ(outside.operation(), "");
  EXPECT_STREQ(outside.what(), "File not found");
  {
    OperationScope run("Run");
    {
      OperationScope load("LoadEchoTable");
      Failure inner(FailureCode::kFileNotFound);
      EXPECT_EQ(inner.operation(), "LoadEchoTable");
      EXPECT_STREQ(inner.what(), "File not found in LoadEchoTable");
    }
    EXPECT_EQ(Failure(FailureCode::kFileNotFound).operation(), "Run");
    // The enum has int as its fixed type, so it can hold 99 although no enumerator has that value.
    Failure unknown(static_cast<FailureCode>(99));
    EXPECT_EQ(unknown.code(), 99);
    EXPECT_STREQ(unknown.what(), "Unprintable error in Run");
  }
  EXPECT_EQ(Failure(FailureCode::kFileNotFound).operation(), "");
}

TEST(FailureTest, CarriesTheInnermostPathScope) {
  EXPECT_EQ(Failure(FailureCode::kFileNotFound).dos_path(), "");
  PathScope outer("C:\\GT\\A.BBS");
  {
    PathScope inner("C:\\GT\\B.BBS");
    inner.SetHostPath("/srv/c/gt/b.bbs");
    Failure failure(FailureCode::kFileNotFound);
    EXPECT_EQ(failure.dos_path(), "C:\\GT\\B.BBS");
    EXPECT_EQ(failure.host_path(), "/srv/c/gt/b.bbs");
  }
  Failure failure = Failure(FailureCode::kPathNotFound).WithHint("map it");
  EXPECT_EQ(failure.dos_path(), "C:\\GT\\A.BBS");
  // The host path was set on the inner scope only, and the outer one was made without any.
  EXPECT_EQ(failure.host_path(), "");
  EXPECT_EQ(failure.hint(), "map it");
}

TEST(FailureTest, CarriesTheAdviceAndTheCauseOfTheInnermostScopes) {
  // Made before any scope exists, so it carries no advice or cause of its own.
  const Failure reply(FailureCode::kDiskFull);
  {
    AdviceScope outer("outer hint", "outer consequence");
    CauseScope handling(reply);
    {
      AdviceScope inner("inner hint", "nothing was answered");
      const Failure failure(FailureCode::kPermissionDenied);
      EXPECT_EQ(failure.hint(), "inner hint");
      EXPECT_EQ(failure.consequence(), "nothing was answered");
      ASSERT_NE(failure.cause(), nullptr);
      // The cause scope lies further out than the inner advice, yet it still applies: each kind of
      // scope nests by itself.
      EXPECT_EQ(failure.cause()->code(), 61);
    }
    EXPECT_EQ(Failure(FailureCode::kPathNotFound).hint(), "outer hint");
  }
  const Failure after(FailureCode::kPathNotFound);
  EXPECT_EQ(after.hint(), "");
  EXPECT_EQ(after.consequence(), "");
  EXPECT_EQ(after.cause(), nullptr);
}

TEST(FailureTest, KeepsItsOperationAfterTheScopeEnds) {
  try {
    OperationScope scope("SortEchoTable");
    throw Failure(FailureCode::kOutOfMemory);
  } catch (const Failure& failure) {
    // Unwinding ended the scope before this handler began, so a new failure names no operation,
    // while the caught one holds its own copy of the name.
    EXPECT_EQ(Failure(FailureCode::kFileNotFound).operation(), "");
    EXPECT_STREQ(failure.what(), "Out of memory in SortEchoTable");
  }
}

}  // namespace
}  // namespace kovisk::platform
