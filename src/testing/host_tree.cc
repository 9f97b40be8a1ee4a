#include "testing/host_tree.h"

#include <stdexcept>

namespace kovisk::test_support {

namespace {

// The date of kEpoch, as the sample host's builder takes it.
constexpr const char* kSampleDate = "12-23-2026";

}  // namespace

std::vector<std::string> KoviskEnvironment(const fs::path& drive) {
  return {"GTPATH=C:\\GT", "KOVISK_DRIVE_C=" + drive.string(),
          std::string("SOURCE_DATE_EPOCH=") + kEpoch, "TZ=UTC"};
}

void BuildSampleHost(const fs::path& drive, int version) {
  ProcessSpec spec;
  spec.program = KOVISK_SAMPLE_HOST_BINARY;
  spec.arguments = {"build",  drive.string(), "--version", std::to_string(version),
                    "--date", kSampleDate};
  ProcessResult built = RunProcess(spec);
  if (built.status != 0) {
    throw std::runtime_error("kovisk-sample-host: " + DescribeEnd(built) + "\n" + built.output);
  }
}

}  // namespace kovisk::test_support
