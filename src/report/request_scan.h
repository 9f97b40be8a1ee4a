#ifndef KOVISK_REPORT_REQUEST_SCAN_H_
#define KOVISK_REPORT_REQUEST_SCAN_H_

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "echo/control_record.h"
#include "echo/echo_table.h"
#include "host/day_number.h"
#include "host/host_settings.h"
#include "host/nodelist.h"
#include "platform/console/console.h"
#include "platform/errors/failure.h"
#include "platform/files/file_system.h"
#include "platform/system/clock.h"
#include "platform/system/signals.h"
#include "report/message_header.h"

namespace kovisk::report {

// What holds a lock of the message base that the scan waits for: the netmail directory's lock,
// which only runs of this program take, or MESSAGE.CTL's own, which an earlier version of the
// program takes, and a program of the host may (and every run, where the system locks no
// directories).
enum class LockHolder {
  kAnotherRun,
  kProgramLockingTheFile,
  kRunOrProgramLockingTheFile,
};

// What the scan tells as it goes, for its driver to show, log or count; each method does
// nothing unless a subclass says otherwise.
class ScanEvents {
 public:
  virtual ~ScanEvents() = default;
  // After an answered request's record is written back, with the record as written, the
  // message number and the requester's whole Sysop name.
  virtual void Answered(const MessageHeaderRecord& /*record*/, int64_t /*message_number*/,
                        std::string_view /*sysop_name*/) {}
  // After the line of a request that is left unanswered for its bad message number.
  virtual void NotAnswered(int64_t /*message_number*/) {}
  // When a reply failed and the error trap wrote the failure into it, with the failure.
  virtual void Trapped(int64_t /*message_number*/, const platform::Failure& /*failure*/) {}
  // With the requester address when the requester is not in the nodelist, so that its reply
  // goes to "Sysop".
  virtual void NotInNodelist(std::string_view /*address*/) {}
  // Once for each of the message base's two locks that another program holds, before the scan
  // waits for it.
  virtual void Waiting(LockHolder /*holder*/) {}
  // With the request's message number and requester address when the nodelist changed while
  // the requester's line was read, after the request's line: the request is left for the next
  // run.
  virtual void NodelistChanged(int64_t /*message_number*/, std::string_view /*address*/) {}
  // With the request's message number when the version the command line gives says its text
  // is kept in `expected`, which does not exist, while the message base keeps it as the other
  // version does, in `found`: the request is left, with nothing of it written.
  virtual void KeptAsTheOtherVersion(int64_t /*message_number*/, std::string_view /*expected*/,
                                     std::string_view /*found*/) {}
  // With what the sysop should know that changes no answer, one sentence: what the host changed
  // in the message base while a request was answered, and what the scan did about it; what a
  // replaced bundle could not keep.
  virtual void Noticed(std::string_view /*text*/) {}
};

// Everything the request scan reads; all of it made before the scan starts.
struct ScanContext {
  platform::FileSystem& fs;
  platform::Console& console;
  platform::Clock& clock;
  const host::HostSettings& settings;
  // The run's nodelist, which the requesters and the own node are looked up in.
  host::Nodelist& nodelist;
  const std::vector<echo::ControlRecord>& control_table;
  const std::vector<echo::EchoEntry>& echo_table;
  host::DayNumber today;
  std::string maintainer_address;
  // Told what happens as the scan goes; null tells nobody.
  ScanEvents* events = nullptr;
  // Asked before each record; when it says stop, the scan ends there. May be null.
  const platform::StopRequest* stop = nullptr;
};

enum class ScanEnd {
  kDone,       // every record visited; the driver writes "  DONE"
  kErrorTrap,  // a reply failed and its failure was written into it; the run ends
  kStopped,    // asked to stop: every request before is answered, the rest left as they are
};

// How long a run waits for another run's hold on the message base.
inline constexpr std::chrono::milliseconds kMessageBaseWait = std::chrono::seconds(60);

// Visits every record of netmail_directory + "MESSAGE.CTL" in order (created empty when
// missing) and answers each request: the request line on the console, the report stored as
// the message's text, and the recipient and subject written back into the record (its other
// bytes are left as they are on the disk). The scan holds the message base's locks throughout:
// the netmail directory's, which holds whatever the host does to MESSAGE.CTL's name, and the
// file's own; when another program still holds one after kMessageBaseWait in all, the scan
// fails with 70, having read no record. A message base that the system let open for reading
// only fails at its first request, before anything is changed.
//
// The host may act while the scan runs. A record is written back only while MESSAGE.CTL's name
// still leads to the open file (otherwise the scan fails with 75 before the write, the request
// left for the next run), only into a record that is still within the file and still holds the
// request that was answered (otherwise the record is left as the host has it, said through
// ScanEvents::Noticed, and a file that was cut ends the scan at its new end). A request whose
// requester's nodelist line changed while it was read is left (ScanEvents::NodelistChanged).
//
// When the error trap's own lines cannot be written, its failure carries the reply's as its
// cause. The message control file is synced at the end, also when the scan is stopped.
ScanEnd ScanRequests(const ScanContext& context);

}  // namespace kovisk::report

#endif  // KOVISK_REPORT_REQUEST_SCAN_H_
