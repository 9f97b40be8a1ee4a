#ifndef KOVISK_REPORT_REQUEST_SCAN_H_
#define KOVISK_REPORT_REQUEST_SCAN_H_

#include <chrono>
#include <functional>
#include <string>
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
  // Called after each answered request's record is written back, with the record as written,
  // the message number and the requester's whole Sysop name; may be empty.
  std::function<void(const MessageHeaderRecord&, int64_t message_number,
                     std::string_view sysop_name)>
      answered;
  // Called after the line of a request that is left unanswered; may be empty.
  std::function<void(int64_t message_number)> not_answered;
  // Called when a reply failed and the error trap wrote the failure into it, with the failure;
  // may be empty.
  std::function<void(int64_t message_number, const platform::Failure& failure)> trapped = nullptr;
  // Asked before each record; when it says stop, the scan ends there. May be null.
  const platform::StopRequest* stop = nullptr;
  // Called with the requester address when the requester is not in the nodelist, so that its
  // reply goes to "Sysop"; may be empty.
  std::function<void(std::string_view address)> not_in_nodelist = nullptr;
  // Called once for each of the message base's two locks that another program holds, before
  // the scan waits for it; may be empty.
  std::function<void(LockHolder holder)> waiting = nullptr;
  // Called with the request's message number and requester address when the nodelist changed
  // while the requester's line was read, after the request's line: the request is left for the
  // next run. May be empty.
  std::function<void(int64_t message_number, std::string_view address)> nodelist_changed = nullptr;
  // Called with what the sysop should know that changes no answer, one sentence (what the host
  // changed in the message base while a request was answered, and what the scan did about it;
  // what a replaced bundle could not keep); may be empty.
  std::function<void(std::string_view text)> noticed = nullptr;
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
// `noticed`, and a file that was cut ends the scan at its new end). A request whose requester's
// nodelist line changed while it was read is left (`nodelist_changed`).
//
// When the error trap's own lines cannot be written, its failure carries the reply's as its
// cause. The message control file is synced at the end, also when the scan is stopped.
ScanEnd ScanRequests(const ScanContext& context);

}  // namespace kovisk::report

#endif  // KOVISK_REPORT_REQUEST_SCAN_H_
