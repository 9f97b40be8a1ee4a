/*
 * Builds the whole mapping report as one string and emits it before any check runs, so the listing
 * appears even when a check then fails. The checks share one status, which starts at 0 and only
 * ever goes to 1. They run in stages: drive roots first, then GTPATH, then the files beneath it,
 * which are opened only if everything before them passed.
 */
#include "app/show_drives.h"

#include <functional>

#include "app/failure_words.h"
#include "app/usage_examples.h"
#include "platform/errors/failure.h"

namespace kovisk::app {

int ShowDrives(const DriveMapping& mapping, const platform::Environment& environment,
               const std::string& gtpath, const platform::CodePage& code_page,
               platform::Terminal& terminal, platform::FileSystem& host_tree,
               platform::ErrorOutput& errors) {
  std::string shown;
  for (const auto& [letter, dir] : mapping.drives) {
    // Each letter in `drives` needs an entry in `sources`, since `at` throws on a missing key.
    shown += std::string(1, letter) + ": " + ShownPath(PrintableText(dir)) + "   (" +
             mapping.sources.at(letter) + ")\n";
  }
  if (mapping.drives.empty()) shown += "no drive is mapped\n";
  if (!mapping.tilde.empty()) shown += mapping.tilde + "\n";
  if (gtpath.empty()) {
    shown += "GTPATH is not set\n";
  } else {
    // An unset and an empty variable both count as absent here, so a non-empty `gtpath` is then
    // credited to the configuration.
    const bool from_config = !environment.Get("GTPATH").value_or("").size();
    shown += "GTPATH=" + ShownPath(code_page.ToUtf8(gtpath)) + "   (" +
             (from_config ? PrintableText(mapping.config_name) : std::string("environment")) +
             ")\n";
  }
  terminal.Emit(shown);
  terminal.Flush();

  int status = 0;
  // Each check that fails is said, its hint alone or the whole failure.
  enum class Said { kHint, kFailure };
  // Catches only platform::Failure and carries on, so one bad drive does not hide the next; other
  // exceptions pass through.
  const auto check = [&](Said said, const std::function<void()>& look) {
    try {
      look();
    } catch (const platform::Failure& failure) {
      if (said == Said::kHint) {
        errors.Emit("kovisk: " + FailureHint(failure) + "\n");
      } else {
        WriteFailureHint(errors, failure, code_page);
      }
      status = 1;
    }
  };
  for (const auto& drive : mapping.drives) {
    // A name on the drive's root tells whether the root is a directory.
    const std::string name = std::string(1, drive.first) + ":\\MAILOUT";
    check(Said::kHint, [&] { host_tree.CanonicalName(name); });
  }
  if (gtpath.empty()) {
    errors.Emit(
        "kovisk: GTPATH is not set: set it to the host's home directory as the host knows it "
        "(GTPATH='C:\\GT'), or give a DOSBox configuration whose [autoexec] sets it\n");
    return 1;
  }
  if (status == 0) {
    std::string home = gtpath;
    if (home.back() != '\\') home += '\\';
    check(Said::kFailure, [&] {
      platform::OperationScope scope("ReadVersionText");
      host_tree.OpenForReading(home + "MM\\MM.CNF", platform::IfMissing::kFail);
    });
    // Whether the host's event list can hand its runs over: a note, not a failure.
    if (status == 0) {
      const bool there = host_tree.OpenForReading(home + "KOVISK.COM",
                                                  platform::IfMissing::kReturnNull) != nullptr;
      const std::string shown_home = code_page.ToUtf8(home);
      terminal.Emit(there ? "KOVISK.COM is in " + shown_home +
                                ": the host's event list can hand its runs to kovisk --watch\n"
                          : "KOVISK.COM is not in " + shown_home +
                                ": to run kovisk from the host's event list, copy it there from " +
                                KoviskComSource() + "\n");
      terminal.Flush();
    }
  }
  return status;
}

}  // namespace kovisk::app
