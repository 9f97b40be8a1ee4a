#ifndef KOVISK_TESTING_TEST_SUPPORT_H_
#define KOVISK_TESTING_TEST_SUPPORT_H_

#include <cstdint>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/errors/failure.h"
#include "platform/files/file_system.h"

// Helpers shared by the tests; built into the test binary only.
namespace kovisk::test_support {

// What a call threw: the failure code (0 when it threw none), the operation named in it, the
// hint as the sysop reads it (app::FailureHint: the program's words of the failure's facts) and
// its DOS path.
struct CaughtFailure {
  int code = 0;
  std::string operation;
  std::string hint;
  std::string dos_path;
};
CaughtFailure FailureOf(const std::function<void()>& call);

// The hint of a failure as the sysop reads it: the program's words of what the file layer
// found out (app::FailureHint).
std::string HintOf(const platform::Failure& failure);

// Runs `call` and returns the failure code it threw, or 0 when it threw none.
int CodeOf(const std::function<void()>& call);

// A nodelist line without its line end: the address and a blank, the BBS name in columns 40
// to 60, the Sysop field from column 62.
std::string NodelistLine(std::string_view address, std::string_view bbs, std::string_view sysop);

// The same line as NODELIST.BBS holds it, followed by CR LF.
std::string NodelistFileLine(std::string_view address, std::string_view bbs,
                             std::string_view sysop);

// Writes the message number and the requester's net and node into a 128-byte header record,
// in their byte orders, and nothing else.
void SetRequestNumbers(std::string& record, int16_t number, uint16_t net, uint16_t node);

// A 128-byte MESSAGE.CTL record from "From Name" with the given subject, requester and
// message number; the requester test byte is set, the recipient is "Old Name".
std::string MessageRecord(int16_t number, std::string_view subject, uint16_t net, uint16_t node,
                          uint8_t lead_byte = 0);

// The banner as a piped console shows it: the title line, the rule and an empty line.
std::string PlainBanner();

// The lines, each followed by CR LF.
std::string Lines(std::initializer_list<std::string> lines);

// A bundle's slot marker line text: byte 24, "SOM" and the slot digit.
std::string SlotMarker(int slot);

// Everything left to read from the file, read in pieces of three bytes so that even a short
// file takes several reads.
std::string ReadAll(platform::InputFile& file);

// The seconds since 1970 of a date and time of day in UTC (the fields as std::mktime reads them).
std::time_t UtcSeconds(const std::tm& parts);

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_TEST_SUPPORT_H_
