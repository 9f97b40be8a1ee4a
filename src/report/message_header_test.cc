/*
 * Checks the 128-byte message header record byte by byte: how its numbers are decoded, when it
 * counts as a request, and what the setters for name and subject write. A test fills a string,
 * builds a MessageHeaderRecord from it and compares decoded values or the whole of bytes(), so a
 * setter that touches a byte outside its field fails too. PatternRecord() supplies the background
 * for the tests that write. The number fields are addressed by literal offsets, which pins the
 * layout on disk.
 */
#include "report/message_header.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_support.h"

namespace kovisk::report {
namespace {

using namespace std::string_literals;

// A record whose every byte differs from its neighbours, so a write into the wrong place
// shows; the lead byte is 0 and the subject holds the request words.
std::string PatternRecord() {
  std::string bytes(MessageHeaderRecord::kSize, '\0');
  // Starting at 1 leaves the lead byte 0. The values run from 0x80 to 0xE3 and repeat only after
  // 100 bytes, so none is a zero byte, a blank or a letter.
  for (size_t i = 1; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x80 + i % 100);
  // 15 characters and 16 zero bytes make exactly the 31 replaced, so the bytes behind the subject
  // keep their places.
  bytes.replace(MessageHeaderRecord::kSubjectOffset, 31,
                "ECHOMAIL REPORT"s + std::string(16, '\0'));
  return bytes;
}

TEST(MessageHeaderRecordTest, ReadsEachFieldInItsByteOrder) {
  std::string bytes(MessageHeaderRecord::kSize, '\0');
  // Low byte first: 44 + 1 * 256 = 300.
  bytes[1] = 44;
  bytes[2] = 1;
  // The net is stored high byte first, 0 * 256 + 123, while the node at 116 has its low byte
  // first, 45 + 0 * 256.
  bytes[104] = 0;
  bytes[105] = 123;
  bytes[116] = 45;
  bytes[117] = 0;
  MessageHeaderRecord record(bytes);
  EXPECT_EQ(record.MessageNumber(), 300);
  EXPECT_EQ(record.RequesterNet(), 123);
  EXPECT_EQ(record.RequesterNode(), 45);
  EXPECT_EQ(RequesterAddress(record.RequesterNet(), record.RequesterNode()), "123/045");
}

TEST(MessageHeaderRecordTest, NetAndNodeAboveSignedRangeReadAsUnsigned) {
  std::string bytes(MessageHeaderRecord::kSize, '\0');
  // 0xFFFE is 65534 and 0x9C40 is 40000; as signed 16-bit values both would come out negative.
  bytes[104] = '\xFF';
  bytes[105] = '\xFE';
  bytes[116] = '\x40';
  bytes[117] = '\x9C';
  // The message number is signed, so 0x8000 reads as -32768.
  bytes[1] = '\x00';
  bytes[2] = '\x80';
  MessageHeaderRecord record(bytes);
  EXPECT_EQ(record.RequesterNet(), 65534);
  EXPECT_EQ(record.RequesterNode(), 40000);
  EXPECT_EQ(RequesterAddress(record.RequesterNet(), record.RequesterNode()), "65534/40000");
  EXPECT_EQ(record.MessageNumber(), -32768);
}

TEST(MessageHeaderRecordTest, NumbersAreReadInTheirByteOrders) {
  std::string bytes = PatternRecord();
  // Copied before the numbers go in, so the comparison covers the 122 other bytes as well as the
  // six that change.
  std::string expected = bytes;
  test_support::SetRequestNumbers(bytes, 300, 0x8123, 0x9045);
  MessageHeaderRecord record(bytes);
  EXPECT_EQ(record.MessageNumber(), 300);
  expected[1] = 44;
  expected[2] = 1;
  expected[104] = '\x81';
  expected[105] = '\x23';
  expected[116] = '\x45';
  expected[117] = '\x90';
  EXPECT_EQ(record.bytes(), expected);
  EXPECT_EQ(record.RequesterNet(), 0x8123);
  EXPECT_EQ(record.RequesterNode(), 0x9045);
}

TEST(MessageHeaderRecordTest, ShortTextIsFilledWithZeroBytes) {
  MessageHeaderRecord record("\x01\x02"s);
  EXPECT_EQ(record.bytes(), "\x01\x02"s + std::string(126, '\0'));
}

TEST(RequesterAddressTest, ZeroFillsToThreeDigits) {
  EXPECT_EQ(RequesterAddress(0, 7), "000/007");
  EXPECT_EQ(RequesterAddress(12, 999), "012/999");
  EXPECT_EQ(RequesterAddress(1000, 65535), "1000/65535");
}

// A request needs lead byte 0, bytes 104 to 106 not all zero, and the words at the start or at
// bytes 11 to 25, counted from 1. A reply from a three-character address puts them in that second
// place too, as "1/2 - KOV " is 10 characters long; the KOW row shows that only the exact mark
// rules a record out.
TEST(MessageHeaderRecordTest, RequestTest) {
  struct Case {
    const char* what;
    char lead;
    std::string net_and_test;  // bytes 104 to 106
    std::string subject;
    bool is_request;
  } cases[] = {
      {"words then zero bytes", 0, "\x00\x7B\x00"s, "ECHOMAIL REPORT"s + std::string(16, '\0'),
       true},
      {"words then blanks and more", 0, "\x01\x00\x00"s, "ECHOMAIL REPORT please", true},
      {"lower case", 0, "\x00\x7B\x00"s, "echomail report", false},
      {"words at bytes 11 to 25", 0, "\x00\x7B\x00"s, "0123456789ECHOMAIL REPORT", true},
      {"a reply to a three-character address", 0, "\x00\x7B\x00"s, "1/2 - KOV ECHOMAIL REPORT\0\0"s,
       false},
      {"late words after another text", 0, "\x00\x7B\x00"s, "1/2 - KOW ECHOMAIL REPORT", true},
      {"words at bytes 5 to 19", 0, "\x00\x7B\x00"s, "0123ECHOMAIL REPORT", false},
      {"net 0, byte 106 set", 0, "\x00\x00\x01"s, "ECHOMAIL REPORT", true},
      {"all three bytes zero", 0, "\x00\x00\x00"s, "ECHOMAIL REPORT", false},
      {"lead byte not 0", 1, "\x00\x7B\x00"s, "ECHOMAIL REPORT", false},
      {"zero byte inside the words", 0, "\x00\x7B\x00"s, "ECHOMAIL\0REPORT"s, false},
  };
  for (const Case& c : cases) {
    std::string bytes = PatternRecord();
    bytes[0] = c.lead;
    bytes.replace(104, 3, c.net_and_test);
    std::string subject = c.subject;
    // Fills a shorter subject with zero bytes to the full field; otherwise the replace below would
    // shorten the record and move what follows.
    subject.resize(31, '\0');
    bytes.replace(MessageHeaderRecord::kSubjectOffset, 31, subject);
    EXPECT_EQ(MessageHeaderRecord(bytes).IsRequest(), c.is_request) << c.what;
  }
}

// The 31 bytes for "1/2" are 3 of address, 7 of " - KOV ", 15 of words, 2 zero bytes and 4 blanks.
// A longer address eats into the blanks, and "12345/678" (9 + 7 + 15) leaves no room for the zero
// bytes either.
TEST(MessageHeaderRecordTest, ReplySubjectForOwnAddressesOfEachLength) {
  struct Case {
    const char* own_address;
    std::string subject;
    bool still_a_request;
  } cases[] = {
      // With three characters the words land at bytes 11 to 25 of the new subject; the
      // " - KOV " before them still marks it a reply.
      {"1/2", "1/2 - KOV ECHOMAIL REPORT\0\0"s + "    ", false},
      {"1/23", "1/23 - KOV ECHOMAIL REPORT\0\0"s + "   ", false},
      {"123/456", "123/456 - KOV ECHOMAIL REPORT\0\0"s, false},
      {"12345/678", "12345/678 - KOV ECHOMAIL REPORT", false},
  };
  for (const Case& c : cases) {
    MessageHeaderRecord record(PatternRecord());
    std::string expected = record.bytes();
    expected.replace(MessageHeaderRecord::kSubjectOffset, 31, c.subject);
    record.SetReplySubject(c.own_address);
    // A row of another length would shift the bytes behind the subject in `expected`.
    ASSERT_EQ(c.subject.size(), 31u) << c.own_address;
    EXPECT_EQ(record.bytes(), expected) << c.own_address;
    EXPECT_EQ(record.IsRequest(), c.still_a_request) << c.own_address;
  }
}

// A name of 31 characters fills the field with no closing zero byte; one of 32 loses its last
// character.
TEST(MessageHeaderRecordTest, ToNameIsCutAndZeroFilled) {
  struct Case {
    std::string name;
    std::string field;
  } cases[] = {
      {"Jan Novak", "Jan Novak"s + std::string(22, '\0')},
      {"", std::string(31, '\0')},
      {std::string(31, 'x'), std::string(31, 'x')},
      {std::string(30, 'x') + "yz", std::string(30, 'x') + "y"},
  };
  for (const Case& c : cases) {
    MessageHeaderRecord record(PatternRecord());
    std::string expected = record.bytes();
    expected.replace(MessageHeaderRecord::kToNameOffset, 31, c.field);
    record.SetToName(c.name);
    EXPECT_EQ(record.bytes(), expected) << '"' << c.name << '"';
    // ToName() gives the whole field, zero bytes included.
    EXPECT_EQ(record.ToName(), c.field);
  }
}

}  // namespace
}  // namespace kovisk::report
