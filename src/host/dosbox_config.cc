#include "host/dosbox_config.h"

#include "text/text.h"

namespace kovisk::host {

namespace {

// The words of a command line: blanks separate them, double quotes hold blanks.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

std::optional<char> DriveLetter(std::string_view word) {
  if (word.size() == 2 && word[1] == ':') word.remove_suffix(1);
  if (word.size() != 1) return std::nullopt;
  char letter = text::ToUpperAscii(word[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return letter;
}

std::string HostDirectory(const std::string& path, std::string_view config_directory,
                          std::string_view home) {
  if (path == "~") return std::string(home);
  if (path.starts_with("~/")) return std::string(home) + path.substr(1);
  if (path.starts_with("/")) return path;
  std::string joined(config_directory);
  if (joined.empty() || joined.back() != '/') joined += '/';
  return joined + path;
}

}  // namespace

DosboxDrives ReadDosboxDrives(std::string_view config_text, std::string_view config_directory,
                              std::string_view home) {
  DosboxDrives result;
  bool in_autoexec = false;
  int number = 0;
  size_t start = 0;
  while (start < config_text.size()) {
    size_t end = config_text.find('\n', start);
    if (end == std::string_view::npos) end = config_text.size();
    std::string_view line = config_text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = text::TrimLeft(line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.starts_with("[")) {
      in_autoexec = text::ToUpperAscii(line) == "[AUTOEXEC]";
      continue;
    }
    if (!in_autoexec || line.empty() || line[0] == '#') continue;
    if (line[0] == '@') line.remove_prefix(1);
    const std::string where = std::to_string(number) + ": ";
    const std::string upper = text::ToUpperAscii(line);
    if (upper.starts_with("SET GTPATH=")) {
      result.gtpath = std::string(line.substr(11));
      continue;
    }
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string command = text::ToUpperAscii(words[0]);
    if (command == "IMGMOUNT") {
      result.skipped.push_back(where + "imgmount is not followed (only directory mounts are)");
      continue;
    }
    if (command != "MOUNT" || words.size() == 1) continue;
    if (text::ToUpperAscii(words[1]) == "-U") {
      std::optional<char> letter = words.size() == 3 ? DriveLetter(words[2]) : std::nullopt;
      if (!letter) {
        result.skipped.push_back(where + "mount -u needs one drive letter");
        continue;
      }
      result.drives.erase(*letter);
      continue;
    }
    std::optional<char> letter = DriveLetter(words[1]);
    if (!letter || words.size() < 3 || words[2].starts_with("-")) {
      result.skipped.push_back(where + "a mount that names no drive letter and directory");
      continue;
    }
    std::string problem;
    for (size_t i = 3; i < words.size() && problem.empty(); ++i) {
      const std::string option = text::ToUpperAscii(words[i]);
      if (option == "-T" && i + 1 < words.size()) {
        const std::string type = text::ToUpperAscii(words[++i]);
        if (type != "DIR" && type != "FLOPPY" && type != "CDROM") {
          problem = "mount type " + words[i] + " is not followed";
        }
      } else if (option == "-LABEL" && i + 1 < words.size()) {
        ++i;
      } else {
        problem = "mount option " + words[i] + " is not followed";
      }
    }
    if (!problem.empty()) {
      result.skipped.push_back(where + problem);
      continue;
    }
    result.drives[*letter] = HostDirectory(words[2], config_directory, home);
  }
  return result;
}

}  // namespace kovisk::host
