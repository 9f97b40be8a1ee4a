#include "host/dosbox_config.h"

#include <algorithm>
#include <utility>

#include "platform/system/ascii.h"
#include "text/text.h"

namespace kovisk::host {

namespace {

// What DOSBox trims off a line of its configuration, and what its shell trims off a command.
constexpr std::string_view kConfigBlanks = " \r\t\f\n";
constexpr std::string_view kShellBlanks = " \t\r\n\f\v";

std::string_view Trimmed(std::string_view line, std::string_view blanks) {
  const size_t first = line.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

bool SameWord(std::string_view word, std::string_view name) {
  return text::ToUpperAscii(word) == text::ToUpperAscii(name);
}

// The command line without the shell's redirections: "> file", ">> file" and "< file" are
// taken out, and "|" ends the command. Inside double quotes nothing is a redirection.
std::string WithoutRedirections(std::string_view line) {
  std::string command;
  bool quoted = false;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (quoted && c != '"') {
      command += c;
      ++i;
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == '|') break;
    if (c == '>' || c == '<') {
      ++i;
      if (c == '>' && i < line.size() && line[i] == '>') ++i;
      while (i < line.size() && kShellBlanks.find(line[i]) != std::string_view::npos) ++i;
      while (i < line.size() && line[i] != ' ' && line[i] != '<' && line[i] != '|') ++i;
      continue;
    }
    command += c;
    ++i;
  }
  return command;
}

// A word of a program's command line, and its place among the words as written.
struct Word {
  std::string text;
  size_t at;
};

// The words of a program's command line as DOSBox parts them: blanks separate them (a tab
// does not); a word that starts with a double quote runs to the next one, blanks and all.
std::vector<Word> Words(std::string_view line) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    size_t end;
    if (line[i] == '"') {
      end = std::min(line.find('"', i + 1), line.size());
      words.push_back({std::string(line.substr(i + 1, end - i - 1)), words.size()});
      ++end;
    } else {
      end = std::min(line.find(' ', i), line.size());
      words.push_back({std::string(line.substr(i, end - i)), words.size()});
    }
    i = end;
  }
  return words;
}

// The program a command names, without the "Z:\" where DOSBox keeps its own programs and
// without ".COM": "z:\mount.com" is "MOUNT".
std::string ProgramName(std::string_view command) {
  std::string name = text::ToUpperAscii(command);
  if (name.starts_with("Z:")) name.erase(0, 2);
  if (name.starts_with("\\")) name.erase(0, 1);
  if (name.ends_with(".COM")) name.erase(name.size() - 4);
  return name;
}

// Takes the first word that is `option` (in any case) out of `words`, with the word after it,
// as DOSBox does, and gives that word at the option's place; nothing when `option` is not
// there or is the last word.
std::optional<Word> TakeOption(std::vector<Word>& words, std::string_view option) {
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (!SameWord(words[i].text, option)) continue;
    Word value{std::move(words[i + 1].text), words[i].at};
    const auto first = words.begin() + static_cast<std::ptrdiff_t>(i);
    words.erase(first, first + 2);
    return value;
  }
  return std::nullopt;
}

std::optional<char> DriveLetter(std::string_view word) {
  if (word.size() == 2 && word[1] == ':') word.remove_suffix(1);
  if (word.size() != 1 || !platform::IsAsciiLetter(word[0])) return std::nullopt;
  return text::ToUpperAscii(word[0]);
}

// The path as a mount line would write it, in quotes when it holds a blank.
std::string MountWord(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

class Reader {
 public:
  explicit Reader(const DosboxHost& host) : host_(host) {}

  void Line(int number, std::string_view line) {
    where_ = std::to_string(number) + ": ";
    number_ = number;
    if (!line.empty() && line[0] == '@') line.remove_prefix(1);
    const std::string command(
        Trimmed(WithoutRedirections(Trimmed(line, kShellBlanks)), kShellBlanks));
    // The program's name ends at a blank, a tab, "/" or "="; the rest is its command line.
    const size_t name_end = command.find_first_of(" \t/=");
    const std::string_view name = std::string_view(command).substr(0, name_end);
    const std::string_view rest = name_end == std::string::npos
                                      ? std::string_view()
                                      : std::string_view(command).substr(name_end);
    const std::string program = ProgramName(name);
    if (SameWord(name, "SET")) {
      Set(rest);
    } else if (program == "IMGMOUNT") {
      Skip("imgmount is not followed (only directory mounts are)");
    } else if (program == "MOUNT") {
      if (rest.find('%') != std::string_view::npos) {
        Skip("a mount line with % is not followed (DOSBox puts variables in)");
      } else {
        Mount(rest);
      }
    }
  }

  DosboxDrives Result() && { return std::move(result_); }

 private:
  // A remark on the line, which changes the run or not (see DosboxRemark).
  void Say(std::string text, bool changes_run) {
    result_.remarks.push_back({where_ + std::move(text), changes_run});
  }
  // A line, or a part of it, that leaves the drives or GTPATH otherwise than it asks.
  void Skip(std::string text) { Say(std::move(text) + "; skipped", true); }
  // An option or a line that is taken as it asks all the same.
  void PassOver(std::string text) { Say(std::move(text) + "; skipped", false); }

  void Set(std::string_view rest) {
    const std::string_view assignment = Trimmed(rest, kShellBlanks);
    const size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view name = assignment.substr(0, equals);
    if (!SameWord(Trimmed(name, kShellBlanks), "GTPATH")) return;
    if (!SameWord(name, "GTPATH")) {
      Skip("\"" + std::string(name) +
           "\" is another variable than GTPATH (no blank may stand before the =)");
      return;
    }
    const std::string_view value = assignment.substr(equals + 1);
    if (value.find('%') != std::string_view::npos) {
      Skip("SET GTPATH= with % is not followed (DOSBox puts variables in)");
      return;
    }
    if (value.empty()) {
      result_.gtpath.reset();
    } else {
      result_.gtpath = std::string(value);
    }
  }

  void Mount(std::string_view rest) {
    std::vector<Word> words = Words(rest);
    if (words.empty()) return;
    if (std::optional<Word> drive = TakeOption(words, "-u")) {
      // DOSBox reads the first character only.
      if (drive->text.empty() || !platform::IsAsciiLetter(drive->text[0])) {
        Skip("mount -u needs one drive letter");
        return;
      }
      const char letter = text::ToUpperAscii(drive->text[0]);
      result_.drives.erase(letter);
      mount_lines_.erase(letter);
      return;
    }
    if (SameWord(words.back().text, "-u")) {
      Skip("mount -u needs one drive letter");
      return;
    }
    if (std::any_of(words.begin(), words.end(),
                    [](const Word& word) { return SameWord(word.text, "-cd"); })) {
      PassOver("mount -cd lists the CD drives and mounts nothing");
      return;
    }
    // DOSBox takes these options out before it looks for the drive and the path.
    const std::optional<Word> given_type = TakeOption(words, "-t");
    const std::string type = given_type ? given_type->text : "dir";
    std::vector<std::pair<size_t, std::string>> passed_over;
    for (std::string_view option : {"-freesize", "-size"}) {
      if (std::optional<Word> value = TakeOption(words, option)) {
        passed_over.emplace_back(value->at, "mount option " + std::string(option) + " " +
                                                value->text + " is not needed");
      }
    }
    const std::optional<char> letter = words.empty() ? std::nullopt : DriveLetter(words[0].text);
    if (!letter || words.size() < 2 || words[1].text.empty()) {
      Skip(std::string("a mount that names no drive letter and directory") +
           (rest.find('\t') != std::string_view::npos ? " (DOSBox parts words by blanks, not tabs)"
                                                      : ""));
      return;
    }
    const std::string drive = std::string(1, *letter) + ":";
    const std::string& written = words[1].text;
    if (type == "overlay") {
      result_.drives.erase(*letter);
      mount_lines_.erase(*letter);
      Skip("mount type overlay is not followed (DOS writes on drive " + drive + " go into " +
           written + "); drive " + drive + " is not mapped from this file");
      return;
    }
    if (type != "dir" && type != "floppy" && type != "cdrom") {
      Skip("mount type " + type +
           " is not followed (DOSBox mounts a directory as dir, floppy or cdrom, in small "
           "letters)");
      return;
    }
    if (*letter == 'Z') {
      Skip("drive Z: is DOSBox's own");
      return;
    }
    if (auto mounted = mount_lines_.find(*letter); mounted != mount_lines_.end()) {
      Skip("drive " + drive + " is mounted already (line " + std::to_string(mounted->second) +
           "), and DOSBox keeps that mount");
      return;
    }
    std::string path = written;
    if (host_.home_of && written.starts_with("~")) {
      const size_t name_end = std::min(written.find('/'), written.size());
      const std::string user = written.substr(1, name_end - 1);
      std::optional<std::string> home;
      if (user.empty()) {
        result_.uses_home = true;
        if (!host_.home) {
          Skip(written + ": " + host_.home_doubt + ", so drive " + drive + " is not mapped");
          return;
        }
        if (!host_.home_doubt.empty() && !home_doubt_said_) {
          home_doubt_said_ = true;
          Say(host_.home_doubt, true);
        }
        home = host_.home;
      } else {
        home = host_.home_of(user);
        if (!home) {
          Skip(written + ": the user name " + user + " is not known, so drive " + drive +
               " is not mapped");
          return;
        }
      }
      path = *home + written.substr(name_end);
    }
    const bool relative = !host_.is_absolute(path);
    if (relative) path = host_.path_from(host_.config_directory, path);
    if (!host_.is_directory(path)) {
      Skip(path + " is not a directory, so DOSBox mounts nothing as drive " + drive);
      return;
    }
    result_.drives[*letter] = path;
    mount_lines_[*letter] = number_;
    if (relative) {
      Say("the mount path " + written + " is relative: kovisk takes it from this file's folder (" +
              path +
              "), DOSBox from the directory it is started in; write the full path to be sure: "
              "mount " +
              static_cast<char>(*letter - 'A' + 'a') + " " + MountWord(path),
          false);
    }
    // What stands after the path is DOSBox's own options, which kovisk does not need.
    for (size_t i = 2; i < words.size(); ++i) {
      const Word& option = words[i];
      std::string shown = option.text;
      if (option.text.starts_with("-") && i + 1 < words.size() &&
          !words[i + 1].text.starts_with("-")) {
        shown += " " + words[++i].text;
      }
      if (SameWord(option.text, "-label")) continue;
      passed_over.emplace_back(
          option.at, (option.text.starts_with("-") ? "mount option " : "mount word ") + shown +
                         " is not needed");
    }
    std::stable_sort(passed_over.begin(), passed_over.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [at, text] : passed_over) PassOver(std::move(text));
  }

  const DosboxHost& host_;
  DosboxDrives result_;
  // The line of each drive's mount.
  std::map<char, int> mount_lines_;
  std::string where_;
  int number_ = 0;
  bool home_doubt_said_ = false;
};

}  // namespace

DosboxDrives ReadDosboxDrives(std::string_view config_text, const DosboxHost& host) {
  Reader reader(host);
  bool in_autoexec = false;
  int number = 0;
  size_t start = 0;
  while (start < config_text.size()) {
    size_t end = config_text.find('\n', start);
    if (end == std::string_view::npos) end = config_text.size();
    const std::string_view line = Trimmed(config_text.substr(start, end - start), kConfigBlanks);
    start = end + 1;
    ++number;
    if (line.empty() || line[0] == '#' || line[0] == '%') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      if (close != std::string_view::npos)
        in_autoexec = SameWord(line.substr(1, close - 1), "autoexec");
      continue;
    }
    if (in_autoexec) reader.Line(number, line);
  }
  return std::move(reader).Result();
}

}  // namespace kovisk::host
