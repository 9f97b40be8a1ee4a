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
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/signals.h"
#include "report/message_header.h"

namespace kovisk::report {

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
  // Called once when another program holds the message base's lock, before the scan waits
  // for it; may be empty.
  std::function<void()> waiting = nullptr;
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
// bytes are left as they are on the disk). The scan holds the message base's lock throughout;
// when another program still holds it after kMessageBaseWait, the scan fails with 70, having
// read no record. A message base that the system let open for reading only fails at its first
// request, before anything is changed. When the error trap's own lines cannot be written, its
// failure carries the reply's as its cause. The message control file is synced at the end,
// also when the scan is stopped.
ScanEnd ScanRequests(const ScanContext& context);

}  // namespace kovisk::report

#endif  // KOVISK_REPORT_REQUEST_SCAN_H_
