/*
 * Pins the exact wording of failures for the sysop and the log, comparing whole strings, so a
 * change to a message or its punctuation fails here. On raises a failure, with or without a file,
 * and the tests then attach facts, hints, system messages or a cause to it. The results go through
 * FailureWords, FailureHint, WriteFailureHint and FailureLogText, from the shortest wording to the
 * lines that join several of them. No file is touched: paths such as /srv/c/x are only text.
 */
#include "app/failure_words.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/errors/failure.h"
#include "platform/errors/failure_facts.h"
#include "testing/capturing_output.h"

namespace kovisk::app {
namespace {

using platform::Failure;
using platform::FailureCode;
using platform::FailureFacts;
using platform::FailureReason;

// A failure raised on the file `dos_path` (none when empty), as the file layer raises one.
Failure On(std::string_view dos_path, FailureCode code) {
  if (dos_path.empty()) return Failure(code);
  // The failure must be built while this scope is open, since that is how it gets its DOS path and
  // host path; the texts expected below show that it still has both after the scope has closed.
  // The host path is the same for every DOS path.
  platform::PathScope scope(dos_path, "/srv/c/x");
  return Failure(code);
}

TEST(FailureWordsTest, SaysTheSystemsWordsOnlyWhereTheySayMore) {
  EXPECT_EQ(FailureWords(Failure(FailureCode::kDiskFull)), "Disk full");
  // A system message equal to the failure's own adds nothing, so it is not repeated in
  // parentheses.
  EXPECT_EQ(FailureWords(Failure(FailureCode::kDiskFull).WithSystemMessage("Disk full")),
            "Disk full");
  EXPECT_EQ(FailureWords(
                Failure(FailureCode::kPathNotFound).WithSystemMessage("No such file or directory")),
            "Path not found (No such file or directory)");
  // Control bytes in the system's words would move the cursor.
  EXPECT_EQ(FailureWords(Failure(FailureCode::kDeviceIoError).WithSystemMessage("bad\r\nline")),
            "Device I/O error (bad??line)");
}

TEST(FailureWordsTest, TheHintComesFromTheFactsThenTheLayerThatKnewThenTheCode) {
  FailureFacts unmapped(FailureReason::kDriveNotMapped, 'Q');
  const std::string unmapped_words =
      "drive Q: is not mapped: set KOVISK_DRIVE_Q to the directory that stands for it";
  // Each case holds a function, so its failure is raised only when the loop reaches it, and a
  // scope opened inside one case has closed before the next begins.
  const struct {
    const char* name;
    std::function<Failure()> failure;
    std::string hint;
  } cases[] = {
      {"facts", [&] { return On("Q:\\X", FailureCode::kPathNotFound).WithFacts(unmapped); },
       unmapped_words},
      {"facts before a layer's hint",
       [&] {
         return On("Q:\\X", FailureCode::kPathNotFound).WithFacts(unmapped).WithHint("other");
       },
       unmapped_words},
      {"a layer's hint", [] { return On("", FailureCode::kPermissionDenied).WithHint("wait"); },
       "wait"},
      {"a DOS device's name", [] { return On("C:\\GT\\AUX.TXT", FailureCode::kFileNotFound); },
       "AUX is the name of a DOS device, which DOS never opens as a file: give the file another "
       "name"},
      {"the code of a failure on a file",
       [] { return On("C:\\GT\\X.BBS", FailureCode::kDiskFull); },
       "the disk is full: make room and run kovisk again"},
      {"the code of a failure on no file", [] { return On("", FailureCode::kDiskFull); }, ""},
      {"a code with nothing to say", [] { return On("C:\\X", FailureCode::kBadRecordNumber); }, ""},
      {"a file another user owns, named for the shell",
       [] {
         // The path has a blank to show that it is quoted in the chown command but not in the
         // sentence. Likewise the sentence takes user, "user 4321", while the command takes
         // user_account, "4321".
         FailureFacts facts(FailureReason::kOwnedByAnother);
         facts.path = "/srv/my logs/kovisk.log";
         facts.owner = "root";
         facts.user = "user 4321";
         facts.user_account = "4321";
         return On("", FailureCode::kPermissionDenied).WithFacts(facts);
       },
       "/srv/my logs/kovisk.log belongs to root, and this run is user 4321's, who may not write "
       "it: give it to user 4321 (as root: chown 4321 '/srv/my logs/kovisk.log'), or run kovisk "
       "as root"},
      {"what became of the work",
       [] {
         // This scope has closed by the time FailureHint runs, so its words must travel with the
         // failure. The reason kFileInUse outranks "make it writable", which is not in the
         // expected text, while "nothing was answered" still follows after "; ".
         platform::AdviceScope advice("make it writable", "nothing was answered");
         return On("C:\\X", FailureCode::kPermissionDenied).WithReason(FailureReason::kFileInUse);
       },
       "the file is in use by another program: close it and run kovisk again; nothing was "
       "answered"},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureHint(c.failure()), c.hint) << c.name;
}

TEST(FailureWordsTest, HintLinesNameTheFileTheHostPathAndTheCause) {
  Failure reply = On("C:\\GT\\NETMAIL\\GTMSGS\\00001.MSG", FailureCode::kDiskFull);
  // The trap names no file and has no hint of its own, so all the advice comes from its cause.
  Failure trap = On("", FailureCode::kBadFileNameOrNumber).WithCause(reply);
  test_support::CapturingErrorOutput errors;
  WriteFailureHint(errors, trap, platform::CodePage::Cp437());
  EXPECT_EQ(errors.text(),
            "kovisk: the reply failed, and its error lines could not be written into it; the "
            "request stays for the next run:\n"
            "kovisk: Disk full: C:\\GT\\NETMAIL\\GTMSGS\\00001.MSG\n"
            "kovisk:   host path /srv/c/x\n"
            "kovisk:   the disk is full: make room and run kovisk again\n");
}

TEST(FailureWordsTest, TheLogKeepsEachFailureOnOneLineWithItsHostPathAndHint) {
  Failure reply = On("C:\\GT\\NETMAIL\\GTMSGS\\00001.MSG", FailureCode::kDiskFull);
  Failure trap = On("", FailureCode::kBadFileNameOrNumber).WithCause(reply);
  // Unlike the hint lines, the log keeps the trap's own message, then introduces the cause with
  // "the reply had failed" and joins the parts with "; ".
  EXPECT_EQ(FailureLogText(trap, platform::CodePage::Cp437()),
            "Bad file name or number; the reply had failed: Disk full: "
            "C:\\GT\\NETMAIL\\GTMSGS\\00001.MSG; host path /srv/c/x; the disk is full: make "
            "room and run kovisk again");
}

TEST(FailureWordsTest, APathWithABlankAtTheEdgeOfANameIsQuotedAndTheHintSaysSo) {
  const auto missing = [](std::string_view dos_path, std::string_view component) {
    FailureFacts facts(FailureReason::kDirectoryMissing);
    // The hint names the directory searched and the component not found in it, here "GT " in
    // /srv/c.
    facts.missing = {"/srv/c", std::string(component), false};
    return On(dos_path, FailureCode::kPathNotFound).WithFacts(facts);
  };
  // Only a blank at the end of a name brings the remark about cmd's "set"; one at the start gets
  // the shorter advice, and one inside a name gets neither quotes nor advice.
  const struct {
    Failure failure;
    std::string line;
  } cases[] = {
      {missing("C:\\GT \\MM\\MM.CNF", "GT "),
       "Path not found: \"C:\\GT \\MM\\MM.CNF\"; host path /srv/c/x; there is no directory "
       "\"GT \" in /srv/c; the name \"GT \" ends in a blank: remove it where the path is set "
       "(GTPATH, or the host file that names the path; cmd's \"set GTPATH=C:\\GT && ...\" keeps "
       "the blank before &&)"},
      {missing(" C:\\GT\\MM\\MM.CNF", " C:"),
       "Path not found: \" C:\\GT\\MM\\MM.CNF\"; host path /srv/c/x; there is no directory "
       "\" C:\" in /srv/c; the name \" C:\" begins with a blank: remove it where the path is set "
       "(GTPATH, or the host file that names the path)"},
      // A blank inside a name is seen.
      {missing("C:\\MY GT\\MM\\MM.CNF", "MY GT"),
       "Path not found: C:\\MY GT\\MM\\MM.CNF; host path /srv/c/x; there is no directory MY GT "
       "in /srv/c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureLogText(c.failure, platform::CodePage::Cp437()), c.line);
  }
}

}  // namespace
}  // namespace kovisk::app
