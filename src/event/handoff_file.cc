#include "event/handoff_file.h"

#include <optional>
#include <vector>

namespace kovisk::event {

namespace {

constexpr std::string_view kRequestLine = "KOVISK RUN 1";
constexpr std::string_view kTakenLine = "KOVISK TAKEN 1";
constexpr std::string_view kAnswerLine = "KOVISK ANSWER 1";
constexpr size_t kLongestId = 32;

// A whole line and where the next one starts.
struct Line {
  std::string_view text;
  size_t end;  // the offset after its CR LF
};

// The whole lines of the bytes, up to the first one that has no CR LF yet.
std::vector<Line> WholeLines(std::string_view bytes) {
  std::vector<Line> lines;
  for (size_t start = 0;;) {
    const size_t crlf = bytes.find("\r\n", start);
    if (crlf == std::string_view::npos) return lines;
    lines.push_back(Line{bytes.substr(start, crlf - start), crlf + 2});
    start = crlf + 2;
  }
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The value of a line "NAME value", or nothing when the line is another.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view name) {
  if (line.size() < name.size() + 1 || line.substr(0, name.size()) != name ||
      line[name.size()] != ' ') {
    return std::nullopt;
  }
  return line.substr(name.size() + 1);
}

std::optional<std::string> ReadId(std::string_view line) {
  std::optional<std::string_view> id = ValueOf(line, "ID");
  if (!id || !AllDigits(*id) || id->size() > kLongestId) return std::nullopt;
  return std::string(*id);
}

std::optional<int> ReadWait(std::string_view line) {
  std::optional<std::string_view> wait = ValueOf(line, "WAIT");
  if (!wait || !AllDigits(*wait) || wait->size() > 5) return std::nullopt;
  const int seconds = std::stoi(std::string(*wait));
  if (seconds < 1 || seconds > 65535) return std::nullopt;
  return seconds;
}

// A drive letter, ":" and a directory from the root: "C:\", "D:\BBS\NODE2".
bool IsDosDirectory(std::string_view dir) {
  return dir.size() >= 3 && ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z')) &&
         dir[1] == ':' && dir[2] == '\\';
}

// The request of the lines before GO, in their order: ID, WAIT, DIR, ARG.
HandoffFile ReadRequest(const std::vector<Line>& lines, size_t go) {
  HandoffFile file;
  for (size_t i = 1; i < go; ++i) {
    if (std::optional<std::string> id = ReadId(lines[i].text)) {
      file.request.id = *id;
      break;
    }
  }
  if (file.request.id.empty()) {
    file.state = FileState::kNoId;
    return file;
  }
  file.state = FileState::kMalformed;
  const auto line = [&](size_t i) { return i < go ? lines[i].text : std::string_view(); };
  if (!ReadId(line(1))) {
    file.problem = "the ID line is not the second line of the request";
    return file;
  }
  std::optional<int> wait = ReadWait(line(2));
  if (!wait) {
    file.problem = ValueOf(line(2), "WAIT")
                       ? "its WAIT line holds no number of seconds from 1 to 65535"
                       : "it has no WAIT line after its ID line";
    return file;
  }
  file.request.wait_seconds = *wait;
  std::optional<std::string_view> dir = ValueOf(line(3), "DIR");
  if (!dir || !IsDosDirectory(*dir)) {
    file.problem = dir ? "its DIR line names no drive and directory such as C:\\GT"
                       : "it has no DIR line after its WAIT line";
    return file;
  }
  file.request.dir = std::string(*dir);
  // "ARG" alone is a request without a text.
  std::optional<std::string_view> arg = ValueOf(line(4), "ARG");
  if (!arg && line(4) != "ARG") {
    file.problem = "it has no ARG line after its DIR line";
    return file;
  }
  file.request.arg = std::string(arg.value_or(""));
  if (go != 5) {
    file.problem = "it has a line between its ARG line and its GO line";
    return file;
  }
  file.state = FileState::kRequest;
  return file;
}

}  // namespace

HandoffFile ReadHandoffFile(std::string_view bytes) {
  const std::vector<Line> lines = WholeLines(bytes);
  HandoffFile file;
  if (lines.empty()) {
    // What the DOS side has made but not yet written.
    file.state = bytes.size() > kLongestRequest ? FileState::kOther : FileState::kUnfinished;
    return file;
  }
  const std::string_view first = lines[0].text;
  if (first == kTakenLine || first == kAnswerLine) {
    file.state = first == kTakenLine ? FileState::kTaken : FileState::kAnswered;
    if (lines.size() > 1) file.request.id = ReadId(lines[1].text).value_or("");
    if (lines.size() > 2) file.request.wait_seconds = ReadWait(lines[2].text).value_or(0);
    return file;
  }
  if (first != kRequestLine) return file;
  size_t go = 0;
  while (go < lines.size() && lines[go].text != "GO") ++go;
  const bool whole = go < lines.size();
  if (!whole || lines[go].end > kLongestRequest) {
    if (!whole && bytes.size() <= kLongestRequest) {
      file.state = FileState::kUnfinished;
      return file;
    }
    // Too long to be read as a request; its ID and WAIT say whose it is and how long it waits.
    file = ReadRequest(lines, std::min(go, lines.size()));
    if (file.state != FileState::kNoId) file.state = FileState::kTooLong;
    return file;
  }
  return ReadRequest(lines, go);
}

std::string TakenText(const Request& request) {
  return std::string(kTakenLine) + "\r\nID " + request.id + "\r\nWAIT " +
         std::to_string(request.wait_seconds) + "\r\n";
}

std::string AnswerText(std::string_view id, std::string_view lines, int errorlevel, bool done) {
  return std::string(kAnswerLine) + "\r\nID " + std::string(id) + "\r\n" + std::string(lines) +
         "END " + std::string(id) + " " + std::to_string(errorlevel) +
         (done ? " DONE" : " FAILED") + "\r\n";
}

}  // namespace kovisk::event
