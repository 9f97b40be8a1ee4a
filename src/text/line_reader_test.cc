#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/errors/failure.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::text {
namespace {

using platform::Failure;

using test_support::CodeOf;

// Hands out the content at most `piece` bytes a read, so that every byte can fall at the
// edge of what the reader holds.
class PieceFile : public platform::InputFile {
 public:
  PieceFile(std::string content, size_t piece) : content_(std::move(content)), piece_(piece) {}
  size_t Read(char* buffer, size_t size) override {
    size_t n = content_.copy(buffer, std::min(size, piece_), position_);
    position_ += n;
    return n;
  }

 private:
  std::string content_;
  size_t piece_;
  size_t position_ = 0;
};

std::vector<std::string> ReadAllLines(LineReader& reader) {
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

std::vector<std::string> Lines(const std::string& content, size_t piece) {
  LineReader reader(std::make_unique<PieceFile>(content, piece));
  std::vector<std::string> lines = ReadAllLines(reader);
  // Reading lines as views into the reader gives the same lines.
  LineReader again(std::make_unique<PieceFile>(content, piece));
  std::vector<std::string> lines_again;
  while (!again.AtEnd()) lines_again.emplace_back(again.ReadLineView());
  EXPECT_TRUE(lines_again == lines);
  EXPECT_EQ(CodeOf([&] { again.ReadLineView(); }), 62);
  // Copying runs of CR LF lines as they stand, the others a line at a time, writes what
  // writing every line with CR LF does; so does a copy that reads lines beginning with 'B' by
  // themselves, and those are met as lines.
  std::string written;
  std::vector<std::string> b_lines;
  for (const std::string& line : lines) {
    written += line + "\r\n";
    if (line.starts_with('B')) b_lines.push_back(line);
  }
  for (int stop : {-1, int{'B'}}) {
    LineReader copier(std::make_unique<PieceFile>(content, piece));
    std::string copied;
    std::vector<std::string> b_lines_met;
    while (!copier.AtEnd()) {
      const std::string_view run = copier.TakeCrLfLines(stop);
      if (!run.empty()) {
        copied += run;
        continue;
      }
      const std::string_view line = copier.ReadLineView();
      if (line.starts_with('B')) b_lines_met.emplace_back(line);
      copied += line;
      copied += "\r\n";
    }
    EXPECT_EQ(copied, written) << "stop " << stop;
    if (stop >= 0) {
      EXPECT_EQ(b_lines_met, b_lines);
    }
  }
  return lines;
}

using S = std::string;

TEST(LineReaderTest, SplitsLinesAsTheHostDoes) {
  struct Case {
    S content;
    std::vector<S> lines;
  } cases[] = {
      {"A\rB\r", {"A", "B"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB\r\n", {"A\nB"}},          // a lone line feed is text
      {"A\n\rB\r\n", {"A\n\rB"}},      // so is a carriage return right after one
      {"A\n\r\nB\r\n", {"A\n\r\nB"}},  // even before a line feed
      {"A\r\n\r\nB", {"A", "", "B"}},  // the consumed line feed is not "just before"
      {"A\r\r\n", {"A", ""}},
      {"\r\n", {""}},
      {"\n", {"\n"}},
      {"\n\r\r", {"\n\r"}},
      {"A\n", {"A\n"}},
      {S("A\0B\0\r\n\0", 7), {"AB"}},  // zero bytes are skipped
      {S("\n\0\r\r", 4), {"\n\r"}},    // also between a line feed and a carriage return
      {"A\r\n\x1a"
       "B\r\n",
       {"A"}},  // byte 26 ends the data
      {"AB\x1a"
       "C\r\n",
       {"AB"}},
      {"\x1a"
       "A\r\n",
       {}},
      {"last", {"last"}},
      {"one\r\ntwo", {"one", "two"}},
      {"", {}},
      {S("\0\0\0", 3), {}},
      {S("\0\0A", 3), {"A"}},
      {S("A\r\n\0\0", 5), {"A"}},
      {S("A\r\0\nB", 5), {"A", "\nB"}},  // a zero byte keeps the line feed from the ending
      {"\xff\x80\x01\x7f\r\n", {"\xff\x80\x01\x7f"}},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{1} << 20}) {
      EXPECT_EQ(Lines(c.content, piece), c.lines)
          << testing::PrintToString(c.content) << " in " << piece << "-byte pieces";
    }
  }
}

TEST(LineReaderTest, ReadingPastTheLastLineFails62) {
  test_support::MemoryFileSystem files;
  files.AddFile("C:\\T.TXT", "only\r\n");
  LineReader reader = OpenTextFile(files, "C:\\T.TXT");
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "only");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(CodeOf([&] { reader.ReadLine(); }), 62);
  EXPECT_EQ(CodeOf([&] { reader.ReadLine(); }), 62);

  for (S content : {S(), S("\0\0", 2),
                    S("\x1a"
                      "A")}) {
    LineReader empty(std::make_unique<PieceFile>(content, 1));
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_EQ(CodeOf([&] { empty.ReadLine(); }), 62);
  }
}

TEST(LineReaderTest, AClosedReaderFails52AndAMissingFile53) {
  LineReader reader(std::make_unique<PieceFile>("A\r\nB\r\n", 100));
  EXPECT_EQ(reader.ReadLine(), "A");
  reader.Close();
  EXPECT_EQ(CodeOf([&] { reader.ReadLine(); }), 52);
  EXPECT_EQ(CodeOf([&] { reader.AtEnd(); }), 52);

  test_support::MemoryFileSystem files;
  EXPECT_EQ(CodeOf([&] { OpenTextFile(files, "C:\\NONE.TXT"); }), 53);
}

TEST(LineReaderTest, LinesCrossTheReadersChunks) {
  constexpr size_t kChunk = 1 << 16;
  const S filler(kChunk - 1, 'a');
  struct Case {
    const char* name;
    S content;
    std::vector<S> lines;
  } cases[] = {
      {"line end split between chunks", filler + "\r\nB\r\n", {filler, "B"}},
      {"line feed ends a chunk, carriage return starts the next",
       filler + "\n\rB\r\n",
       {filler + "\n\rB"}},
      {"byte 26 starts the next chunk",
       filler + "A\x1a"
                "B",
       {filler + "A"}},
      {"zero bytes across the edge", filler + S("\0\0A", 3), {filler + "A"}},
      {"a line longer than three chunks",
       S(3 * kChunk + 5, 'x') + "\r\nend",
       {S(3 * kChunk + 5, 'x'), "end"}},
  };
  for (const Case& c : cases) {
    // Pieces of the chunk size itself, and pieces that never meet the chunk edge evenly.
    for (size_t piece : {kChunk, size_t{4093}}) {
      std::vector<S> lines = Lines(c.content, piece);
      EXPECT_EQ(lines.size(), c.lines.size()) << c.name;
      EXPECT_TRUE(lines == c.lines) << c.name << " in " << piece << "-byte pieces";
    }
  }
}

}  // namespace
}  // namespace kovisk::text
