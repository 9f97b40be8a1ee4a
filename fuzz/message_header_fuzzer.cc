// The message header records of MESSAGE.CTL: the request test, the fields, and the reply's
// recipient and subject written into the record. The input is cut into 128-byte records; the
// input's first byte picks the own address's length.

#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "report/message_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  using report::MessageHeaderRecord;
  const std::string_view input = fuzz::AsText(data, size);
  for (size_t offset = 0; offset < size; offset += MessageHeaderRecord::kSize) {
    const std::string original(input.substr(offset, MessageHeaderRecord::kSize));
    MessageHeaderRecord record(original);
    fuzz::Check(record.bytes().size() == MessageHeaderRecord::kSize, "a record is 128 bytes");
    record.IsRequest();
    record.MessageNumber();
    report::RequesterAddress(record.RequesterNet(), record.RequesterNode());
    fuzz::Check(record.ToName().size() == MessageHeaderRecord::kTextFieldLength &&
                    record.Subject().size() == MessageHeaderRecord::kTextFieldLength,
                "the text fields are 31 bytes");

    const std::string before = record.bytes();
    const size_t own_length = size > 0 ? data[0] % 40 : 0;
    const std::string subject(record.Subject());
    record.SetToName(subject);
    record.SetReplySubject(input.substr(0, std::min(own_length, size)));
    const std::string& after = record.bytes();
    fuzz::Check(after.size() == MessageHeaderRecord::kSize, "a written record is 128 bytes");
    const size_t first = MessageHeaderRecord::kToNameOffset;
    const size_t last = MessageHeaderRecord::kSubjectOffset + MessageHeaderRecord::kTextFieldLength;
    fuzz::Check(before.substr(0, first) == after.substr(0, first) &&
                    before.substr(last) == after.substr(last),
                "the reply changes the recipient and subject only");
  }
  return 0;
}
