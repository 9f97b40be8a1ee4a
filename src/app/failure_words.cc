/*
 * Turns a platform::Failure into the text a sysop reads: a short line for the console, fuller
 * lines with a hint for standard error, and one line for the log. FailureText gives the message
 * and FailureHint the advice; both feed the builders for standard error and the log. The advice is
 * looked up from the most specific source to the most general, and notes about blanks and
 * consequences are added only once some advice exists. Only WriteFailureHint and
 * EndWithUnhandledFailure write output; the rest build strings and keep no state between calls.
 */
#include "app/failure_words.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/errors/failure_facts.h"
#include "platform/system/ascii.h"

namespace kovisk::app {

namespace {

using platform::FailureCode;
using platform::FailureFacts;
using platform::FailureReason;

// The first name of a path that begins or ends with a blank, which no listing shows; empty
// when there is none.
std::string_view EdgeBlankName(std::string_view path) {
  // Walks the path one component at a time, splitting at both slash kinds so that DOS and host
  // paths both work. For "C:\GT \MM" the components are "C:", "GT " and "MM", and "GT " is
  // returned. Empty components, from doubled or trailing separators, are passed over. The result
  // is a view into the argument, so it must not outlive that text.
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(path.find_first_of("\\/", start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) return name;
    if (end == path.size()) return {};
    start = end + 1;
  }
}

// What a hint adds for a path with a blank at the edge of a name: that the name has it, and
// where it most likely came from.
std::string EdgeBlankNote(std::string_view path) {
  const std::string_view name = EdgeBlankName(path);
  if (name.empty()) return {};
  // A name with blanks at both ends is reported as ending in one, and so gets the GTPATH example
  // as well.
  const bool ends = name.back() == ' ';
  return "; the name \"" + std::string(name) + "\" " +
         (ends ? "ends in a blank" : "begins with a blank") +
         ": remove it where the path is set (GTPATH, or the host file that names the path" +
         (ends ? "; cmd's \"set GTPATH=C:\\GT && ...\" keeps the blank before &&)" : ")");
}

// A DOS path as the sysop reads it: a doubled separator, which names the same file as one
// ("C:\GT\\MM\MM.CNF"), shows once.
std::string ShownDosPath(std::string_view dos_path) {
  std::string shown;
  for (char c : dos_path) {
    // The test looks at what was already kept, so a run of any length folds to one backslash, also
    // at the start of the path. Forward slashes are left as they are.
    if (c == '\\' && !shown.empty() && shown.back() == '\\') continue;
    shown += c;
  }
  return ShownPath(std::move(shown));
}

// The DOS device name that the last component of a DOS path is (its extension aside), or
// nothing: DOS opens such a name as the device, never as a file.
std::optional<std::string> DeviceName(std::string_view dos_path) {
  // With no separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is taken
  // as the name. "C:\GT\nul.txt" becomes "nul.txt", then "nul", and matches as "NUL".
  std::string_view name = dos_path.substr(dos_path.find_last_of("\\/:") + 1);
  name = name.substr(0, name.find('.'));
  const std::string upper = platform::ToUpperAscii(name);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"}) {
    if (upper == device) return upper;
  }
  // COM1 to COM9 and LPT1 to LPT9 match; COM0 is ruled out by the digit test and COM10 by the
  // length.
  if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
      platform::IsAsciiDigit(upper[3]) && upper[3] != '0') {
    return upper;
  }
  return std::nullopt;
}

// What the sysop can do about a failure of a code in general, where nothing more is known of
// it; empty where there is nothing general to say.
std::string_view GeneralHint(int code) {
  // A code that matches none of these cases gets an empty hint, which callers take as nothing to
  // say.
  switch (static_cast<FailureCode>(code)) {
    case FailureCode::kFileNotFound:
      return "the file is missing: check its name, GTPATH and the drive mapping";
    case FailureCode::kDeviceIoError:
      return "the disk reported an I/O error: check the disk and its connection (the system log "
             "names the device), then run kovisk again";
    case FailureCode::kDiskFull:
      return "the disk is full: make room and run kovisk again";
    case FailureCode::kPermissionDenied:
      return "the file may not be opened: check its owner and permissions";
    case FailureCode::kPathFileAccessError:
      return "it is a directory or no regular file, or the change was refused";
    case FailureCode::kPathNotFound:
      return "a directory on the way is missing";
    default:
      return {};
  }
}

std::string DriveName(char letter) { return std::string(1, letter) + ":"; }

// What to do about a directory missing on the way: which one it is, and for a rooted text the
// current drive it lay on and why that one is current, since that is most likely what went
// wrong.
std::string MissingDirectoryHint(const FailureFacts& facts) {
  // With a component "netmail" and a searched directory "/srv/gt" this reads "there is no
  // directory netmail in /srv/gt". An empty searched text means the place is not known, and the
  // general phrase stands in.
  const platform::MissingDirectory& where = facts.missing;
  const std::string missing =
      where.searched.empty() ? std::string("a directory on the way is missing")
                             : "there is no directory " + ShownPath(where.component) + " in " +
                                   ShownPath(where.searched) +
                                   (where.other_entry ? " (something else has that name)" : "");
  // Only the general phrase needs "there", which points back to the drive named just before it in
  // the sentence; the precise phrase already says where it looked.
  const std::string missing_there = where.searched.empty() ? missing + " there" : missing;
  if (!facts.current) return missing;
  const platform::CurrentDriveFacts& current = *facts.current;
  using Why = platform::CurrentDriveFacts::Why;
  // The first three reasons each return a whole sentence. Only kHostRoot goes on below the switch,
  // where the advice depends on whether any drive is mapped.
  switch (current.why) {
    case Why::kHoldsWorkingDirectory: {
      const std::string drive = DriveName(current.letter);
      if (current.home_drive) {
        return "the current drive is " + drive + ", which holds the working directory, and " +
               missing_there + ": start kovisk inside drive " + DriveName(*current.home_drive) +
               ", the drive of GTPATH, or outside every mapped drive";
      }
      return missing + " on the current drive " + drive + ", which holds the working directory";
    }
    case Why::kGiven:
      return missing + " on the current drive " + DriveName(current.letter) +
             ", the drive of the host's event";
    case Why::kHomeDrive:
      return "no mapped drive holds the working directory, so the current drive is " +
             DriveName(current.letter) + ", the drive of GTPATH, and " + missing_there +
             ": start kovisk inside the drive that holds it";
    case Why::kHostRoot:
      break;
  }
  const std::string host_root = current.own_drive ? DriveName(*current.own_drive) +
                                                        ", the Windows drive of the working "
                                                        "directory"
                                                  : "the host root " + current.root;
  // This case has to be settled before the list of letters is built, since with nothing mapped the
  // closing advice would name no drive to start in.
  if (current.mapped.empty()) {
    if (!current.own_drive) {
      return "no drive is mapped: set KOVISK_DRIVE_C (or another letter) to the directory that "
             "stands for the drive holding \\MAILOUT";
    }
    return "no drive is mapped, so the current drive is " + host_root + ", and " + missing_there +
           ": start kovisk on the drive that holds it, or set KOVISK_DRIVE_C (or another letter) "
           "to the directory that stands for that drive";
  }
  // Drives C and D come out as "C: or D:".
  std::string letters;
  for (char letter : current.mapped) {
    if (!letters.empty()) letters += " or ";
    letters += DriveName(letter);
  }
  return "no mapped drive holds the working directory, nor GTPATH, so the current drive is " +
         host_root + ": start kovisk inside drive " + letters +
         ", or set GTPATH to a path on a mapped drive";
}

// A host path as a shell command line takes it: as it is when no character of it means
// anything to the shell, else in single quotes.
std::string ShellWord(std::string_view path) {
  // An empty path is not plain, so it becomes '' and still counts as one word on the command line.
  // Characters outside the list, such as a blank, "~" or "$", lead to quoting.
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return platform::IsAsciiLetter(c) || platform::IsAsciiDigit(c) ||
           std::string_view("/._-+,:@%").find(c) != std::string_view::npos;
  });
  if (plain) return std::string(path);
  std::string word = "'";
  // Nothing can be escaped inside single quotes, so a quote in the path closes the word, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// What to do about a failure whose file layer gave its reason; empty for the others.
std::string ReasonHint(const platform::Failure& failure) {
  const FailureFacts& facts = failure.facts();
  constexpr std::string_view kInUse =
      "the file is in use by another program: close it and run kovisk again";
  std::string hint;
  // Cases that return give a complete hint or none. Those that break concern a file in use or a
  // refused replace, and go on to the sentence below that says where the new text was left.
  switch (facts.reason) {
    case FailureReason::kNone:
    case FailureReason::kCutShort:
      return {};
    case FailureReason::kDriveNotMapped:
      return "drive " + DriveName(facts.drive) + " is not mapped: set KOVISK_DRIVE_" +
             std::string(1, facts.drive) + " to the directory that stands for it";
    case FailureReason::kDriveNotADirectory:
      return "drive " + DriveName(facts.drive) + " is mapped to " + facts.path + ", which " +
             (facts.exists ? "is no directory" : "does not exist") + ": set KOVISK_DRIVE_" +
             std::string(1, facts.drive) +
             " (or the mount line of the DOSBox configuration) to the directory that stands for "
             "drive " +
             DriveName(facts.drive);
    case FailureReason::kDirectoryMissing:
      return MissingDirectoryHint(facts);
    case FailureReason::kFileSizeLimit:
      return "the file would grow past the largest file the run may write: the file-size limit "
             "of the run (ulimit -f, LimitFSIZE= of a systemd unit) or of the file system; raise "
             "the limit and run kovisk again";
    case FailureReason::kFileSystemSizeLimit:
      return "the file would grow past the largest file the file system takes: keep the host on "
             "a file system that takes larger files";
    case FailureReason::kNoLocks:
      // Only the request scan locks files, before it answers anything.
      return "the file system of this file gives no locks (on a network mount, the lock "
             "service may not run), so kovisk cannot keep a second run from answering the "
             "same requests; nothing was answered: keep the host on a file system with "
             "locks (for NFS, mount it with locking and run its lock service)";
    case FailureReason::kOwnedByAnother:
      return PrintableText(facts.path) + " belongs to " + PrintableText(facts.owner) +
             ", and this run is " + PrintableText(facts.user) +
             "'s, who may not write it: give it to " + PrintableText(facts.user) +
             " (as root: chown " + ShellWord(PrintableText(facts.user_account)) + " " +
             ShellWord(PrintableText(facts.path)) + "), or run kovisk as " +
             PrintableText(facts.owner);
    case FailureReason::kReadOnly:
      return "the file has the read-only attribute: clear it (attrib -r \"" + facts.path +
             "\") and run kovisk again";
    case FailureReason::kFileInUse:
      hint = kInUse;
      break;
    case FailureReason::kReadOnlyNotReplaced:
      hint =
          "the file has the read-only attribute, and Windows does not replace such a file: "
          "clear it (attrib -r \"" +
          facts.path + "\") and run kovisk again";
      break;
    case FailureReason::kNewFileInUse:
      hint = "the new file " + facts.path +
             " is in use by another program: close it and run kovisk again";
      break;
    case FailureReason::kReplaceRefused:
      hint =
          "Windows refused to replace the file: check that no program holds it open and that "
          "it and its folder may be changed, then run kovisk again";
      break;
    case FailureReason::kNotReplaced:
      hint = "the file was not replaced";
      break;
  }
  // A refused replace leaves both files as they were.
  if (!facts.new_file.empty()) {
    // The short name is preferred because the file lies in the same folder: with TEMP.BAK the hint
    // ends "; the new text is in TEMP.BAK beside it, and the old text is unchanged".
    hint += "; the new text is in " +
            (facts.new_file_name.empty() ? facts.new_file : facts.new_file_name + " beside it") +
            ", and the old text is unchanged";
  }
  return hint;
}

// The lines of standard error for one failure, or nothing when it names no file, has no hint
// and the system said nothing of it.
std::string FailureHintLines(const platform::Failure& failure,
                             const platform::CodePage& code_page) {
  const std::string hint = FailureHint(failure);
  if (failure.dos_path().empty() && hint.empty() && failure.system_message().empty()) return {};
  // The first line starts with "kovisk: " and the lines that belong to it with "kovisk:   ", so a
  // reader can tell where the next failure begins.
  std::string text = "kovisk: " + FailureText(failure, FailureDetail::kFull, code_page) + "\n";
  if (!failure.host_path().empty()) {
    text += "kovisk:   host path " + ShownPath(PrintableText(failure.host_path())) + "\n";
  }
  if (!hint.empty()) text += "kovisk:   " + hint + "\n";
  return text;
}

// One failure on one line, for the log: what standard error says of it, each part after "; ".
std::string FailureLine(const platform::Failure& failure, const platform::CodePage& code_page) {
  std::string text = FailureText(failure, FailureDetail::kFull, code_page);
  if (!failure.host_path().empty()) {
    text += "; host path " + ShownPath(PrintableText(failure.host_path()));
  }
  if (const std::string hint = FailureHint(failure); !hint.empty()) {
    // The hint may carry a host path, so control characters in it are replaced here; a line break
    // in a file name would otherwise split the log line.
    text += "; " + PrintableText(hint);
  }
  return text;
}

}  // namespace

// Quotes a path only when one of its names has a blank at an edge, since that blank could not be
// seen otherwise; other paths come back unchanged.
std::string ShownPath(std::string path) {
  if (EdgeBlankName(path).empty()) return path;
  return "\"" + path + "\"";
}

// Replaces each control byte with "?", one for one, so the length stays the same. The cast matters
// where char is signed: bytes from 128 up would be negative, count as below 32, and UTF-8 names
// would turn into question marks.
std::string PrintableText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return shown;
}

// Adds the system's own message in parentheses, but not when it is empty or merely repeats the
// standard message.
std::string FailureWords(const platform::Failure& failure) {
  const std::string_view message = platform::FailureMessage(failure.code());
  std::string words(message);
  if (!failure.system_message().empty() && failure.system_message() != message) {
    words += " (" + PrintableText(failure.system_message()) + ")";
  }
  return words;
}

// kConsole gives only the message and the operation, as in "Path/File access error in
// FinishReportBody". kFull adds the system's message and the DOS path, which is converted from the
// code page to UTF-8.
std::string FailureText(const platform::Failure& failure, FailureDetail detail,
                        const platform::CodePage& code_page) {
  std::string text = detail == FailureDetail::kFull
                         ? FailureWords(failure)
                         : std::string(platform::FailureMessage(failure.code()));
  if (!failure.operation().empty()) text += " in " + failure.operation();
  if (detail == FailureDetail::kFull && !failure.dos_path().empty()) {
    text += ": " + code_page.ToUtf8(ShownDosPath(failure.dos_path()));
  }
  return text;
}

// Puts the later failure first and then the one that led to it. Only one level is followed: a
// cause of the cause is not mentioned.
std::string FailureLogText(const platform::Failure& failure, const platform::CodePage& code_page) {
  std::string text = FailureLine(failure, code_page);
  if (const platform::Failure* cause = failure.cause()) {
    text += "; the reply had failed: " + FailureLine(*cause, code_page);
  }
  return text;
}

// The first source that has something to say wins: the reason from the file layer, the failure's
// own hint, a DOS device name, then the general hint for the code.
std::string FailureHint(const platform::Failure& failure) {
  std::string hint = ReasonHint(failure);
  if (hint.empty()) hint = failure.hint();
  // This has to come before the general hint: a path ending in CON.MSG that fails with "File not
  // found" would otherwise be told to check for a missing file, when the name itself is the
  // trouble.
  if (std::optional<std::string> device = DeviceName(failure.dos_path()); device && hint.empty()) {
    hint = *device + " is the name of a DOS device, which DOS never opens as a file: give the " +
           "file another name";
  }
  // The general hints speak of a file or a directory, so they are used only when the failure names
  // a path.
  if (hint.empty() && !failure.dos_path().empty()) hint = GeneralHint(failure.code());
  // The note and the consequence both begin with "; " and continue a sentence, so neither can
  // stand without a hint before it.
  if (!hint.empty()) hint += EdgeBlankNote(failure.dos_path());
  if (!hint.empty() && !failure.consequence().empty()) hint += "; " + failure.consequence();
  return hint;
}

// Collects everything first and emits it in one call; when there is nothing to say, nothing is
// emitted.
void WriteFailureHint(platform::ErrorOutput& errors, const platform::Failure& failure,
                      const platform::CodePage& code_page) {
  std::string text = FailureHintLines(failure, code_page);
  if (const platform::Failure* cause = failure.cause()) {
    std::string cause_text = FailureHintLines(*cause, code_page);
    // The heading below ends in a colon and promises a failure after it, so the cause gets at
    // least its plain text even when it has no path, hint or system message.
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

// Puts the short text on the console and, when errors is not null, the details on the error
// output. The wait for a key comes last, so both can be read before the window closes.
void EndWithUnhandledFailure(platform::Console& console, const platform::Failure& failure,
                             platform::ErrorOutput* errors, KeyWait key_wait) {
  console.EndLine();
  console.Write(FailureText(failure, FailureDetail::kConsole));
  console.EndLine();
  if (errors != nullptr) {
    // Buffered console text has to go out before the error output is written, or the details could
    // appear ahead of the message they explain when both share a screen.
    console.Flush();
    WriteFailureHint(*errors, failure, console.code_page());
  }
  // Both conditions are needed: the caller must ask for the wait and the console must be
  // interactive, so that an unattended run does not stop for a key nobody will press.
  if (key_wait == KeyWait::kWhenInteractive && console.Interactive()) {
    console.Write("Hit any key to return to system");
    console.WaitForKey();
    console.EndLine();
  }
}

}  // namespace kovisk::app
