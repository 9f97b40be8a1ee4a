#include "report/message_header.h"

#include "text/coding.h"
#include "text/text.h"

namespace kovisk::report {

namespace {

constexpr std::string_view kRequestWords = "ECHOMAIL REPORT";
// The words are also taken when they follow the subject's first ten bytes.
constexpr size_t kLateWordsOffset = 10;
constexpr std::string_view kReplySubjectTail = " - KOV ECHOMAIL REPORT";
// A reply written with a three-character own address carries the words at the late place too;
// the " - KOV " before them tells it from a request.
constexpr std::string_view kReplyMark = " - KOV ";
constexpr size_t kReplyMarkOffset = kLateWordsOffset - kReplyMark.size();

}  // namespace

MessageHeaderRecord::MessageHeaderRecord(std::string bytes) : bytes_(std::move(bytes)) {
  bytes_.resize(kSize, '\0');
}

bool MessageHeaderRecord::IsRequest(std::string_view record) {
  if (record[kLeadByteOffset] != '\0') return false;
  if (record[kRequesterNetOffset] == '\0' && record[kRequesterNetOffset + 1] == '\0' &&
      record[kRequesterTestOffset] == '\0') {
    return false;
  }
  const std::string_view subject = record.substr(kSubjectOffset, kTextFieldLength);
  if (subject.substr(0, kRequestWords.size()) == kRequestWords) return true;
  return subject.substr(kLateWordsOffset, kRequestWords.size()) == kRequestWords &&
         subject.substr(kReplyMarkOffset, kReplyMark.size()) != kReplyMark;
}

int16_t MessageHeaderRecord::MessageNumber() const {
  return static_cast<int16_t>(text::DecodeLowByteFirst16(bytes_, kMessageNumberOffset));
}

uint16_t MessageHeaderRecord::RequesterNet() const {
  return text::DecodeHighByteFirst16(bytes_, kRequesterNetOffset);
}

uint16_t MessageHeaderRecord::RequesterNode() const {
  return text::DecodeLowByteFirst16(bytes_, kRequesterNodeOffset);
}

std::string_view MessageHeaderRecord::ToName() const {
  return std::string_view(bytes_).substr(kToNameOffset, kTextFieldLength);
}

std::string_view MessageHeaderRecord::Subject() const {
  return std::string_view(bytes_).substr(kSubjectOffset, kTextFieldLength);
}

void MessageHeaderRecord::SetToName(std::string_view sysop_name) {
  std::string field(sysop_name.substr(0, kTextFieldLength));
  field.resize(kTextFieldLength, '\0');
  bytes_.replace(kToNameOffset, kTextFieldLength, field);
}

void MessageHeaderRecord::SetReplySubject(std::string_view own_address) {
  // The two zero bytes end the text for the host's readers; with a long own address they fall
  // past the field and are cut, with a short one blanks follow them.
  std::string subject(own_address);
  subject += kReplySubjectTail;
  subject.append(2, '\0');
  bytes_.replace(kSubjectOffset, kTextFieldLength,
                 text::FitRight(subject, static_cast<int>(kTextFieldLength)));
}

std::string RequesterAddress(uint16_t net, uint16_t node) {
  std::string address;
  text::AppendZeroFilled(address, net, 3);
  address += '/';
  text::AppendZeroFilled(address, node, 3);
  return address;
}

}  // namespace kovisk::report
