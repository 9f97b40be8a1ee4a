#ifndef KOVISK_APP_RUN_SCAN_EVENTS_H_
#define KOVISK_APP_RUN_SCAN_EVENTS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "app/options.h"
#include "app/run_services.h"
#include "host/host_settings.h"
#include "report/request_scan.h"

namespace kovisk::app {

// What the run makes of the request scan's events: an answer is logged (in a dry run its
// reply is shown instead); what the sysop must know goes to standard error and mostly to the
// log too; and the run calls for attention wherever it has something to show. Texts go to
// standard error and the log in the console's code page.
class RunScanEvents : public report::ScanEvents {
 public:
  RunScanEvents(const Options& options, RunServices& services, const host::HostSettings& settings)
      : options_(options), services_(services), settings_(settings) {}

  void Answered(const report::MessageHeaderRecord& record, int64_t message_number,
                std::string_view sysop_name) override;
  void NotAnswered(int64_t message_number) override;
  void Trapped(int64_t message_number, const platform::Failure& failure) override;
  void NotInNodelist(std::string_view address) override;
  void Waiting(report::LockHolder holder) override;
  void NodelistChanged(int64_t message_number, std::string_view address) override;
  void KeptAsTheOtherVersion(int64_t message_number, std::string_view expected,
                             std::string_view found) override;
  void Noticed(std::string_view text) override;

 private:
  const Options& options_;
  RunServices& services_;
  const host::HostSettings& settings_;
};

// "ADDRESS is not in the nodelist HOME\NODELIST.BBS: CONSEQUENCE, the network's generic
// recipient", for a requester whose reply or report goes to "Sysop".
std::string NotInNodelistText(std::string_view address, const host::HostSettings& settings,
                              std::string_view consequence);

}  // namespace kovisk::app

#endif  // KOVISK_APP_RUN_SCAN_EVENTS_H_
