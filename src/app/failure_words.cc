#include "app/failure_words.h"

#include <optional>

namespace kovisk::app {

namespace {

// A DOS path as the sysop reads it: a doubled separator, which names the same file as one
// ("C:\GT\\MM\MM.CNF"), shows once.
std::string ShownDosPath(std::string_view dos_path) {
  std::string shown;
  for (char c : dos_path) {
    if (c == '\\' && !shown.empty() && shown.back() == '\\') continue;
    shown += c;
  }
  return shown;
}

// The DOS device name that the last component of a DOS path is (its extension aside), or
// nothing: DOS opens such a name as the device, never as a file.
std::optional<std::string> DeviceName(std::string_view dos_path) {
  std::string_view name = dos_path.substr(dos_path.find_last_of("\\/:") + 1);
  name = name.substr(0, name.find('.'));
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"}) {
    if (upper == device) return upper;
  }
  if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
      upper[3] >= '1' && upper[3] <= '9') {
    return upper;
  }
  return std::nullopt;
}

// The lines of standard error for one failure, or nothing when it names no file, has no hint
// and the system said nothing of it.
std::string FailureHintLines(const platform::Failure& failure,
                             const platform::CodePage& code_page) {
  std::string hint = failure.hint();
  if (std::optional<std::string> device = DeviceName(failure.dos_path()); device && hint.empty()) {
    hint = *device + " is the name of a DOS device, which DOS never opens as a file: give the " +
           "file another name";
  }
  if (hint.empty() && !failure.dos_path().empty()) {
    hint = std::string(platform::FailureHint(failure.code()));
  }
  if (failure.dos_path().empty() && hint.empty() && failure.system_message().empty()) return {};
  std::string text = "kovisk: " + FailureText(failure, FailureDetail::kFull, code_page) + "\n";
  if (!failure.host_path().empty()) {
    text += "kovisk:   host path " + PrintableText(failure.host_path()) + "\n";
  }
  if (!hint.empty()) text += "kovisk:   " + hint + "\n";
  return text;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return shown;
}

std::string FailureText(const platform::Failure& failure, FailureDetail detail,
                        const platform::CodePage& code_page) {
  const std::string_view message = platform::FailureMessage(failure.code());
  std::string text(message);
  // The system's own words, where they say more than the message does.
  if (detail == FailureDetail::kFull && !failure.system_message().empty() &&
      failure.system_message() != message) {
    text += " (" + PrintableText(failure.system_message()) + ")";
  }
  if (!failure.operation().empty()) text += " in " + failure.operation();
  if (detail == FailureDetail::kFull && !failure.dos_path().empty()) {
    text += ": " + code_page.ToUtf8(ShownDosPath(failure.dos_path()));
  }
  return text;
}

std::string FailureLogText(const platform::Failure& failure, const platform::CodePage& code_page) {
  std::string text = FailureText(failure, FailureDetail::kFull, code_page);
  if (const platform::Failure* cause = failure.cause()) {
    text += "; the reply had failed: " + FailureText(*cause, FailureDetail::kFull, code_page);
  }
  return text;
}

void WriteFailureHint(platform::ErrorOutput& errors, const platform::Failure& failure,
                      const platform::CodePage& code_page) {
  std::string text = FailureHintLines(failure, code_page);
  if (const platform::Failure* cause = failure.cause()) {
    std::string cause_text = FailureHintLines(*cause, code_page);
    if (cause_text.empty()) {
      cause_text = "kovisk: " + FailureText(*cause, FailureDetail::kFull, code_page) + "\n";
    }
    text +=
        "kovisk: the reply failed, and its error lines could not be written into it; the "
        "request stays for the next run:\n" +
        cause_text;
  }
  if (!text.empty()) errors.Emit(text);
}

void EndWithUnhandledFailure(platform::Console& console, const platform::Failure& failure,
                             platform::ErrorOutput* errors, KeyWait key_wait) {
  console.EndLine();
  console.Write(FailureText(failure, FailureDetail::kConsole));
  console.EndLine();
  if (errors != nullptr) {
    console.Flush();
    WriteFailureHint(*errors, failure, console.code_page());
  }
  if (key_wait == KeyWait::kWhenInteractive && console.Interactive()) {
    console.Write("Hit any key to return to system");
    console.WaitForKey();
    console.EndLine();
  }
}

}  // namespace kovisk::app
