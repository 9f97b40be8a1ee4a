/*
 * Runs a child process on Windows and collects its two outputs through separate pipes. Run joins
 * the arguments into one command line, starts the child with the write ends of the pipes, and
 * closes its own copies of those ends. Two threads then drain the pipes while the calling thread
 * waits for the process and calls each_second. The threads write straight into the result, so they
 * are joined before it is returned.
 */
#include <windows.h>

#include <thread>

#include "platform/system/child_process.h"
#include "platform/errors/system_error.h"
#include "platform/system/windows_text.h"

namespace kovisk::platform {

using internal::Utf8FromWide;
using internal::WideFromText;
using internal::WidePath;

namespace {

// One argument as the program's own command-line reader splits it back out: in double quotes
// when it is empty or holds a blank, a tab or a quote, with the backslashes before a quote
// doubled.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A quote takes twice the backslashes before it plus one for itself, so `a\"b` becomes
    // `"a\\\"b"`. Before other characters backslashes stay single: `a\b c` becomes `"a\b c"`.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Backslashes at the end now stand before the closing quote and are doubled, or the last would
  // escape it: `C:\my dir\` becomes `"C:\my dir\\"`.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// Reads the pipe to its end into `into`.
void ReadToEnd(HANDLE pipe, std::string* into) {
  char buffer[1 << 16];
  DWORD got = 0;
  // ReadFile fails once the last write handle is closed and the pipe is empty, which is the normal
  // way out of this loop.
  while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    into->append(buffer, got);
  }
}

}  // namespace

ChildEnd SystemChildProcesses::Run(const ChildRun& run, const std::function<void()>& each_second,
                                   const StopRequest*) {
  ChildEnd end;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE output_read = nullptr, output_write = nullptr, error_read = nullptr, error_write = nullptr;
  if (!::CreatePipe(&output_read, &output_write, &inherited, 0) ||
      !::CreatePipe(&error_read, &error_write, &inherited, 0)) {
    end.problem = SystemErrorMessage(::GetLastError());
    return end;
  }
  // Only the ends the child writes go to it.
  ::SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(error_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE empty = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr);
  std::wstring command_line = Quoted(WideFromText(run.program));
  for (const std::string& argument : run.arguments) {
    command_line += L" " + Quoted(WideFromText(argument));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = empty;
  startup.hStdOutput = output_write;
  startup.hStdError = error_write;
  PROCESS_INFORMATION process{};
  const std::wstring directory = WidePath(run.working_directory);
  // The command line is passed as a writable buffer because CreateProcessW may change it in place.
  const BOOL created =
      ::CreateProcessW(WidePath(run.program).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       0, nullptr, directory.c_str(), &startup, &process);
  // Read before the handles are closed, since those calls may replace the last error. This process
  // must let go of the write ends, or the readers would wait for an end that never comes.
  const DWORD error = ::GetLastError();
  ::CloseHandle(output_write);
  ::CloseHandle(error_write);
  if (empty != INVALID_HANDLE_VALUE) ::CloseHandle(empty);
  if (!created) {
    ::CloseHandle(output_read);
    ::CloseHandle(error_read);
    end.problem = SystemErrorMessage(error);
    return end;
  }
  end.started = true;
  ::CloseHandle(process.hThread);
  // Each pipe has its own reader: with a single one, a child that fills the other pipe would block
  // and never exit.
  std::thread output_reader(ReadToEnd, output_read, &end.output);
  std::thread error_reader(ReadToEnd, error_read, &end.errors);
  // A Ctrl-C on the console reaches the child, which shares it, by itself.
  while (::WaitForSingleObject(process.hProcess, 1000) == WAIT_TIMEOUT) {
    if (each_second) each_second();
  }
  output_reader.join();
  error_reader.join();
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  end.status = static_cast<int>(status);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(output_read);
  ::CloseHandle(error_read);
  return end;
}

std::string OwnProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A path that does not fit is cut and the buffer's whole size is returned, so only a smaller
    // length means a complete path; otherwise the buffer doubles and the call is repeated.
    if (length < path.size()) return Utf8FromWide(std::wstring_view(path.data(), length));
    path.resize(path.size() * 2);
  }
}

}  // namespace kovisk::platform
