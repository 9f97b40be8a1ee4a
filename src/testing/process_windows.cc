/*
 * Runs programs for the tests on Windows and collects what they write and how they end.
 * StartProcess builds one quoted command line and an environment block, hands inheritable handles
 * to CreateProcessW, and returns a State that owns the process handle and the reading ends.
 * WaitProcess takes that State over, drains the pipe, waits for the exit code and closes the
 * handles; without it the StartedProcess destructor ends the program. Terminals, start gates and
 * small disks are not offered here, and asking for them gives a process that is not started or a
 * disk that is not mounted.
 */
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "testing/process.h"

namespace kovisk::test_support {

namespace {

std::wstring Wide(const std::string& text) {
  // The conversion call treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return {};
  // The first call only measures. As the length is passed explicitly, no terminator is counted,
  // and the string gets exactly the converted characters.
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// One argument quoted so that the C runtime's command-line parser gives it back unchanged.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  // An empty argument needs its quotes, or it would disappear from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  // Backslashes are special to the parser only in front of a quote, so each run of them is counted
  // first and written once the next character is known. In `a\b c` the backslash stays single.
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < argument.size() && argument[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == argument.size()) {
      // The closing quote follows this run, so it is doubled: `a b\` becomes `"a b\\"`. Undoubled,
      // the last backslash would escape the closing quote.
      line.append(backslashes * 2, L'\\');
      break;
    }
    if (argument[i] == L'"') {
      // Twice the run stands for the backslashes themselves and one more escapes the quote: `a"b`
      // gives `"a\"b"`, and one backslash before a quote becomes three.
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    line += argument[i];
  }
  line += L'"';
}

}  // namespace

const bool kSystemHasDriveLetters = true;

const char* const kConsoleLineEnd = "\r\n";

// Windows gives a child process no terminal that a test could read back.
bool TerminalsAvailable() { return false; }

// Windows mounts no small disk for a test without tools beyond the system itself.
SmallDisk::SmallDisk(const std::filesystem::path& directory, size_t, size_t)
    : directory_(directory) {}

SmallDisk::~SmallDisk() = default;

void SetTimeZone(const std::optional<std::string>& zone) {
  // An empty value removes the variable.
  _putenv_s("TZ", zone ? zone->c_str() : "");
  _tzset();
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  const std::string dirs = path;
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(';', start);
    if (end == std::string::npos) end = dirs.size();
    if (end > start) {
      const std::filesystem::path dir = dirs.substr(start, end - start);
      // The name as given wins over the one with ".exe" within a directory, and an earlier
      // directory wins over a later one.
      for (const std::string& file : {name, name + ".exe"}) {
        std::error_code error;
        // With the error_code form, an entry that cannot be examined counts as not found and does
        // not throw.
        if (std::filesystem::is_regular_file(dir / file, error)) return (dir / file).string();
      }
    }
    start = end + 1;
  }
  return "";
}

// Holds bare handles and has no destructor of its own: the paths that end a process's use, here
// and in WaitProcess, must close them.
struct StartedProcess::State {
  HANDLE process = nullptr;
  DWORD id = 0;
  // The reading end of the output's pipe; nullptr for output into a file.
  HANDLE reader = nullptr;
  // The file that standard error kept apart goes to, removed when it is closed.
  HANDLE error_file = INVALID_HANDLE_VALUE;
  // With Output::kFile, the file the output goes into; empty otherwise.
  std::string output_file;
  std::function<void(const RunningProcess&, const std::string&)> watch;
};

StartedProcess::StartedProcess() = default;
StartedProcess::StartedProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
StartedProcess::StartedProcess(StartedProcess&& other) noexcept = default;
StartedProcess& StartedProcess::operator=(StartedProcess&& other) noexcept = default;

StartedProcess::~StartedProcess() {
  if (!state_) return;
  // Termination is only requested here and completes later, hence the wait before the handles are
  // closed.
  TerminateProcess(state_->process, 1);
  WaitForSingleObject(state_->process, INFINITE);
  CloseHandle(state_->process);
  if (state_->reader != nullptr) CloseHandle(state_->reader);
  if (state_->error_file != INVALID_HANDLE_VALUE) CloseHandle(state_->error_file);
}

// Windows gives a child process no terminal that a test could read back, and starts no
// program behind a gate.
StartedProcess StartProcess(const ProcessSpec& spec) {
  if (spec.output == Output::kTerminal || spec.start_gate != -1) return {};
  std::wstring program = Wide(spec.program);
  for (wchar_t& c : program) {
    if (c == L'/') c = L'\\';
  }
  std::wstring command_line;
  // By convention the first word of the command line is the program itself, so the spec's
  // arguments start at the second.
  AppendQuoted(command_line, program);
  for (const std::string& argument : spec.arguments) {
    command_line += L' ';
    AppendQuoted(command_line, Wide(argument));
  }
  std::wstring environment;
  for (const auto& [name, value] : spec.environment) {
    // Each entry ends in a zero and one more zero ends the block: A=1 and B=2 give "A=1", zero,
    // "B=2", zero, zero.
    environment += Wide(name + "=" + value);
    environment += L'\0';
  }
  environment += L'\0';

  auto state = std::make_unique<StartedProcess::State>();
  if (spec.output == Output::kFile) state->output_file = spec.output_file;
  state->watch = spec.watch;
  // The TRUE makes handles created with these attributes inheritable, which the child's standard
  // streams must be.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE writer = INVALID_HANDLE_VALUE;
  if (spec.output == Output::kFile) {
    writer = CreateFileW(Wide(spec.output_file).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writer == INVALID_HANDLE_VALUE) return {};
  } else {
    if (!CreatePipe(&state->reader, &writer, &inherit, 0)) return {};
    // CreatePipe made both ends inheritable; the reading end is for the tests alone. If the child
    // held it too, the pipe would not count as broken for the child once the tests had closed
    // theirs.
    SetHandleInformation(state->reader, HANDLE_FLAG_INHERIT, 0);
  }
  HANDLE null = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  // Standard error kept apart goes to a file that is gone once it has been read.
  if (spec.errors == Errors::kApart) {
    wchar_t directory[MAX_PATH];
    wchar_t name[MAX_PATH];
    // GetTempFileNameW with 0 creates the file to reserve its name, so it already exists when
    // CREATE_ALWAYS opens it below.
    if (GetTempPathW(MAX_PATH, directory) && GetTempFileNameW(directory, L"kvs", 0, name)) {
      state->error_file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      &inherit, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    }
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null;
  startup.hStdOutput = writer;
  startup.hStdError = state->error_file != INVALID_HANDLE_VALUE ? state->error_file : writer;
  PROCESS_INFORMATION process{};
  std::wstring directory = Wide(spec.working_directory);
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  // The Unicode flag is needed because the environment block is made of wide characters.
  BOOL started =
      CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                     directory.empty() ? nullptr : directory.c_str(), &startup, &process);
  // The child has its own copy by now. Keeping this one open would stop the pipe from ever
  // reporting its end to ReadToEnd.
  CloseHandle(writer);
  if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  if (!started) {
    if (state->reader != nullptr) CloseHandle(state->reader);
    if (state->error_file != INVALID_HANDLE_VALUE) CloseHandle(state->error_file);
    return {};
  }
  // Only the process handle is needed from here on; the thread handle would leak if it stayed
  // open.
  CloseHandle(process.hThread);
  state->process = process.hProcess;
  state->id = process.dwProcessId;
  return StartedProcess(std::move(state));
}

namespace {

// Appends everything that is left to read from `file` to `text`, calling `each` after each
// piece.
void ReadToEnd(HANDLE file, std::string& text, const std::function<void()>& each = {}) {
  char buffer[4096];
  DWORD got = 0;
  // A pipe ends with a failing read once its last writer has gone, a file with a successful read
  // of 0 bytes; the loop stops on both.
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    text.append(buffer, got);
    if (each) each();
  }
}

}  // namespace

void StopProcess(const RunningProcess& running) {
  // During a watch the State still holds a process handle, which keeps the id from being given to
  // another process.
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(running.id));
  if (process == nullptr) return;
  // Windows reports no signal, so a program stopped this way shows exit status 1 with `signal`
  // still 0.
  TerminateProcess(process, 1);
  CloseHandle(process);
}

ProcessResult WaitProcess(StartedProcess process) {
  ProcessResult result;
  if (!process.state_) return result;
  std::unique_ptr<StartedProcess::State> state = std::move(process.state_);
  const RunningProcess running{static_cast<int64_t>(state->id), -1};
  if (state->reader != nullptr) {
    // The pipe is drained before the wait, since a program blocked on a full pipe would never
    // exit.
    ReadToEnd(state->reader, result.output, [&] {
      if (state->watch) state->watch(running, result.output);
    });
    CloseHandle(state->reader);
  }
  WaitForSingleObject(state->process, INFINITE);
  DWORD code = 0;
  // The code is unsigned, so a large one turns negative: 0xC0000005, an access violation, becomes
  // -1073741819.
  if (GetExitCodeProcess(state->process, &code)) result.status = static_cast<int>(code);
  CloseHandle(state->process);
  if (state->error_file != INVALID_HANDLE_VALUE) {
    // The inherited handle shares its file position with this one, so after the child's writes it
    // must be set back to the start.
    SetFilePointer(state->error_file, 0, nullptr, FILE_BEGIN);
    ReadToEnd(state->error_file, result.errors);
    CloseHandle(state->error_file);
  }
  // The name is set only for Output::kFile; there the pipe was never made and the output is read
  // back from disk after the exit.
  if (!state->output_file.empty()) {
    HANDLE file = CreateFileW(Wide(state->output_file).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ReadToEnd(file, result.output);
      CloseHandle(file);
    }
  }
  return result;
}

}  // namespace kovisk::test_support
