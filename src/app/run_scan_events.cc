/*
 * Turns the events of the request scan into log lines, notices on standard error and, in a dry
 * run, a reply shown on the console. Each handler chooses which of these an event deserves. Where
 * a handler calls for attention it does so first, before it writes anything. The log tends to get
 * a short reason, while the notice names the files concerned and what becomes of the message.
 */
#include "app/run_scan_events.h"

#include "app/failure_words.h"
#include "app/preview.h"
#include "report/composition.h"

namespace kovisk::app {

void RunScanEvents::Answered(const report::MessageHeaderRecord& record, int64_t message_number,
                             std::string_view sysop_name) {
  CallForAttention(services_);
  platform::Console& console = services_.console;
  // A dry run reads the reply back through the run's file system, shows it and returns before the
  // log call, so no "answered" line is logged for it.
  if (options_.action == Action::kDryRun) {
    ShowReply(console, record, message_number,
              ReadMessageText(services_.fs, settings_, message_number));
    return;
  }
  Log(services_, LogMark::kEvent,
      "answered " + report::RequesterAddress(record.RequesterNet(), record.RequesterNode()) + " " +
          console.code_page().ToUtf8(sysop_name) + ", msg #" + std::to_string(message_number));
}

void RunScanEvents::NotAnswered(int64_t message_number) {
  CallForAttention(services_);
  Log(services_, LogMark::kFailure,
      "not answered: msg #" + std::to_string(message_number) + ", bad message number");
}

// Makes no call for attention itself. The log gets the failure's code and text in one line;
// standard error gets a short line and then the failure's hint.
void RunScanEvents::Trapped(int64_t message_number, const platform::Failure& failure) {
  const platform::CodePage& code_page = services_.console.code_page();
  Log(services_, LogMark::kFailure,
      "reply to msg #" + std::to_string(message_number) +
          " failed (Err: " + std::to_string(failure.code()) +
          "), its error lines are in the reply: " + FailureLogText(failure, code_page));
  if (services_.errors != nullptr) {
    // Console lines written earlier have to come out before the error text, so the console is
    // flushed first, as Notice does.
    services_.console.Flush();
    services_.errors->Emit("kovisk: the reply to msg #" + std::to_string(message_number) +
                           " failed; its error lines name the failure\n");
    WriteFailureHint(*services_.errors, failure, code_page);
  }
}

void RunScanEvents::NotInNodelist(std::string_view address) {
  Notice(services_, NotInNodelistText(address, settings_, "its reply goes to Sysop"));
}

// Waiting is logged as an event, not as a failure, and calls for no attention, since the run may
// still get the lock.
void RunScanEvents::Waiting(report::LockHolder holder) {
  // Whole seconds: a count of 30000 would read as 30, and a remainder is dropped.
  const std::string seconds = std::to_string(report::kMessageBaseWait.count() / 1000);
  const std::string text =
      holder == report::LockHolder::kAnotherRun
          ? "waiting for another kovisk run to finish (up to " + seconds + " s)"
          : "waiting for the lock on " + settings_.netmail_directory +
                "MESSAGE.CTL, which another program holds: " +
                (holder == report::LockHolder::kProgramLockingTheFile
                     ? "a kovisk run of an earlier version, or a program of the host that "
                       "locks the file"
                     : "another kovisk run, or a program of the host that locks the file") +
                " (up to " + seconds + " s)";
  // The text is converted as a whole, directory name included, and the log and the notice share
  // the result.
  const std::string shown = services_.console.code_page().ToUtf8(text);
  Log(services_, LogMark::kEvent, shown);
  Notice(services_, shown);
}

void RunScanEvents::NodelistChanged(int64_t message_number, std::string_view address) {
  CallForAttention(services_);
  const std::string text = "the nodelist " + settings_.home_directory +
                           "NODELIST.BBS changed while the line of " + std::string(address) +
                           " was read, and again when it was read anew (or no longer holds "
                           "the node): msg #" +
                           std::to_string(message_number) + " is left for the next run";
  // The log line leaves out the path and the address, which are given in the notice alone.
  Log(services_, LogMark::kFailure,
      "not answered: msg #" + std::to_string(message_number) + ", the nodelist changed");
  Notice(services_, services_.console.code_page().ToUtf8(text));
}

void RunScanEvents::KeptAsTheOtherVersion(int64_t message_number, std::string_view expected,
                                          std::string_view found) {
  CallForAttention(services_);
  const std::string given = settings_.host_version_text;
  // Just two versions are told apart: settings that say 15 mean the text is kept as 16 keeps it,
  // and anything else means 15. With "15" on the command line the log therefore says "kept as
  // version 16 keeps it".
  const std::string other = settings_.host_version == host::HostVersion::k15 ? "16" : "15";
  const std::string number = std::to_string(message_number);
  Log(services_, LogMark::kFailure,
      "not answered: msg #" + number + ", its text is kept as version " + other + " keeps it");
  const std::string text =
      "msg #" + number + " is left: the command line's \"" + given + "\" overrides " +
      settings_.home_directory +
      "MM\\MM.CNF, which says gc=" + settings_.overridden_version_text.value_or("") +
      ", but the message base keeps its text as version " + other + " does (" + std::string(found) +
      " is there, " + std::string(expected) + " is not); run without \"" + given +
      "\" to answer it";
  Notice(services_, services_.console.code_page().ToUtf8(text));
}

void RunScanEvents::Noticed(std::string_view text) {
  CallForAttention(services_);
  const std::string shown = services_.console.code_page().ToUtf8(text);
  Log(services_, LogMark::kFailure, shown);
  Notice(services_, shown);
}

// The consequence has to end with the recipient's name, because the text continues with ", the
// network's generic recipient". "its reply goes to Sysop" fits.
std::string NotInNodelistText(std::string_view address, const host::HostSettings& settings,
                              std::string_view consequence) {
  return std::string(address) + " is not in the nodelist " + settings.home_directory +
         "NODELIST.BBS: " + std::string(consequence) + ", the network's generic recipient";
}

}  // namespace kovisk::app
