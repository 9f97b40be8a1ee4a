#include <windows.h>

#include <cstdlib>
#include <ctime>

#include "testing/process.h"

namespace kovisk::test_support {

namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// One argument quoted so that the C runtime's command-line parser gives it back unchanged.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < argument.size() && argument[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == argument.size()) {
      line.append(backslashes * 2, L'\\');
      break;
    }
    if (argument[i] == L'"') {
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

ProcessResult RunProcess(const ProcessSpec& spec) {
  if (spec.output == Output::kTerminal) return {};
  std::wstring program = Wide(spec.program);
  for (wchar_t& c : program) {
    if (c == L'/') c = L'\\';
  }
  std::wstring command_line;
  AppendQuoted(command_line, program);
  for (const std::string& argument : spec.arguments) {
    command_line += L' ';
    AppendQuoted(command_line, Wide(argument));
  }
  std::wstring environment;
  for (const std::string& entry : spec.environment) {
    environment += Wide(entry);
    environment += L'\0';
  }
  environment += L'\0';

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return {};
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE null = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  // Standard error kept apart goes to a file that is gone once it has been read.
  HANDLE error_file = INVALID_HANDLE_VALUE;
  if (spec.errors == Errors::kApart) {
    wchar_t directory[MAX_PATH];
    wchar_t name[MAX_PATH];
    if (GetTempPathW(MAX_PATH, directory) && GetTempFileNameW(directory, L"kvs", 0, name)) {
      error_file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                               CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    }
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null;
  startup.hStdOutput = write_end;
  startup.hStdError = error_file != INVALID_HANDLE_VALUE ? error_file : write_end;
  PROCESS_INFORMATION process{};
  std::wstring directory = Wide(spec.working_directory);
  BOOL started =
      CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                     directory.empty() ? nullptr : directory.c_str(), &startup, &process);
  CloseHandle(write_end);
  if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  ProcessResult result;
  if (!started) {
    CloseHandle(read_end);
    if (error_file != INVALID_HANDLE_VALUE) CloseHandle(error_file);
    return result;
  }
  const RunningProcess running{static_cast<int64_t>(process.dwProcessId), -1};
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    result.output.append(buffer, got);
    if (spec.watch) spec.watch(running, result.output);
  }
  CloseHandle(read_end);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(process.hProcess, &code)) result.status = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (error_file != INVALID_HANDLE_VALUE) {
    SetFilePointer(error_file, 0, nullptr, FILE_BEGIN);
    while (ReadFile(error_file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      result.errors.append(buffer, got);
    }
    CloseHandle(error_file);
  }
  return result;
}

}  // namespace kovisk::test_support
