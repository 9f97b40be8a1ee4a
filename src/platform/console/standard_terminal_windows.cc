#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console/console.h"
#include "platform/system/ascii.h"
#include "platform/system/signals.h"

// The command line reaches the program as typed: the MinGW runtime would otherwise expand "*"
// and "?" in arguments, which no Windows shell does.
extern "C" {
int _dowildcard = 0;
}

namespace kovisk::platform {

struct StandardTerminal::SystemState {
  HANDLE output = INVALID_HANDLE_VALUE;
  HANDLE input = INVALID_HANDLE_VALUE;
  DWORD saved_output_mode = 0;
  // The console shows the escape sequences itself; older consoles get them as attributes.
  bool virtual_terminal = false;
  WORD saved_attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
};

namespace {

// The text as UTF-16 with every "\n" sent as CR LF.
std::wstring ConsoleText(std::string_view bytes) {
  std::wstring wide;
  if (!bytes.empty()) {
    int size =
        ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    wide.resize(static_cast<size_t>(size));
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                          size);
  }
  std::wstring text;
  text.reserve(wide.size());
  for (wchar_t c : wide) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  return text;
}

void WriteConsoleText(HANDLE output, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

// The one escape sequence `sequence` ("[93m", "[0m", "[H", "[2J") done through the console's
// attributes and cursor, for a console that does not read escape sequences.
void ApplySequence(HANDLE output, WORD saved_attributes, std::wstring_view sequence) {
  if (sequence.size() < 2) return;
  wchar_t final = sequence.back();
  int number = 0;
  for (wchar_t c : sequence.substr(1, sequence.size() - 2)) {
    if (IsAsciiDigit(c)) number = number * 10 + (c - L'0');
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(output, &info)) return;
  if (final == L'm') {
    WORD attributes = saved_attributes;
    if (number >= 90 && number <= 97) {
      int ansi = number - 90;  // bit 0 red, bit 1 green, bit 2 blue
      attributes = static_cast<WORD>(
          (info.wAttributes & 0xF0) | FOREGROUND_INTENSITY | ((ansi & 1) ? FOREGROUND_RED : 0) |
          ((ansi & 2) ? FOREGROUND_GREEN : 0) | ((ansi & 4) ? FOREGROUND_BLUE : 0));
    }
    ::SetConsoleTextAttribute(output, attributes);
  } else if (final == L'H') {
    ::SetConsoleCursorPosition(output, COORD{0, info.srWindow.Top});
  } else if (final == L'J') {
    COORD top{0, info.srWindow.Top};
    DWORD cells = static_cast<DWORD>(info.dwSize.X) *
                  static_cast<DWORD>(info.srWindow.Bottom - info.srWindow.Top + 1);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(output, L' ', cells, top, &done);
    ::FillConsoleOutputAttribute(output, info.wAttributes, cells, top, &done);
    ::SetConsoleCursorPosition(output, top);
  }
}

}  // namespace

StandardTerminal::StandardTerminal() : system_(std::make_unique<SystemState>()) {
  SystemState& state = *system_;
  state.output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  state.input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  output_is_terminal_ = ::GetConsoleMode(state.output, &mode) != 0;
  interactive_ = output_is_terminal_ && ::GetConsoleMode(state.input, &mode) != 0;
  if (output_is_terminal_) {
    ::GetConsoleMode(state.output, &state.saved_output_mode);
    state.virtual_terminal =
        ::SetConsoleMode(state.output, state.saved_output_mode | ENABLE_PROCESSED_OUTPUT |
                                           ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(state.output, &info)) {
      state.saved_attributes = info.wAttributes;
    }
  } else {
    // Piped or redirected output gets exactly the bytes sent, line ends included.
    // A missing standard handle has no number; writes to it are discarded.
    std::fflush(stdout);
    if (::_fileno(stdout) >= 0) ::_setmode(::_fileno(stdout), _O_BINARY);
  }
  std::fflush(stderr);
  if (::_fileno(stderr) >= 0) ::_setmode(::_fileno(stderr), _O_BINARY);
}

StandardTerminal::~StandardTerminal() {
  std::fflush(stdout);
  if (output_is_terminal_) {
    if (!system_->virtual_terminal) {
      ::SetConsoleTextAttribute(system_->output, system_->saved_attributes);
    }
    ::SetConsoleMode(system_->output, system_->saved_output_mode);
  }
}

void StandardTerminal::Emit(std::string_view bytes) {
  if (!output_is_terminal_) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
      if (c == '\n') text += '\r';
      text += c;
    }
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) NoteWriteFailure();
    return;
  }
  std::wstring text = ConsoleText(bytes);
  if (system_->virtual_terminal) {
    WriteConsoleText(system_->output, text);
    return;
  }
  std::wstring_view rest = text;
  while (!rest.empty()) {
    size_t escape = rest.find(L'\x1b');
    WriteConsoleText(system_->output, rest.substr(0, escape));
    if (escape == std::wstring_view::npos) break;
    rest.remove_prefix(escape + 1);
    size_t final = rest.find_first_of(L"ABCDEFGHJKSTfmnsu");
    if (final == std::wstring_view::npos) break;
    ApplySequence(system_->output, system_->saved_attributes, rest.substr(0, final + 1));
    rest.remove_prefix(final + 1);
  }
}

void StandardTerminal::Flush() {
  if (std::fflush(stdout) != 0) NoteWriteFailure();
}

void StandardTerminal::NoteWriteFailure() {
  const int error = errno;
  std::clearerr(stdout);
  // A reader that went away, or no standard output at all, is not the sysop's concern.
  if (error == EPIPE || error == EINVAL || error == EBADF || write_problem_) return;
  write_problem_ = std::strerror(error);
}

void StandardError::Emit(std::string_view text) {
  // Standard output goes first, so that a hint follows the console line it explains.
  std::fflush(stdout);
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (::GetConsoleMode(error, &mode)) {
    WriteConsoleText(error, ConsoleText(text));
    return;
  }
  std::string bytes;
  bytes.reserve(text.size());
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  std::fflush(stderr);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

void StandardTerminal::WaitForKey() {
  std::fflush(stdout);
  HANDLE input = system_->input;
  DWORD saved = 0;
  bool quiet = ::GetConsoleMode(input, &saved) != 0;
  // One key without echo and without waiting for Enter; Ctrl-C still stops the run. The console
  // has no job control: Ctrl-Z is a key like any other.
  if (quiet)
    ::SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  ::Sleep(500);
  if (quiet) {
    ::FlushConsoleInputBuffer(input);
    // Ctrl-C or a closing console ends the wait as a key does.
    while (!StopSignalCaught()) {
      if (::WaitForSingleObject(input, 100) != WAIT_OBJECT_0) continue;
      INPUT_RECORD record;
      DWORD got = 0;
      if (!::ReadConsoleInputW(input, &record, 1, &got)) break;
      if (got == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      WORD key = record.Event.KeyEvent.wVirtualKeyCode;
      // A shift, control or alt key alone types nothing.
      if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL) continue;
      break;
    }
    ::SetConsoleMode(input, saved);
  } else {
    char key;
    (void)std::fread(&key, 1, 1, stdin);
  }
}

}  // namespace kovisk::platform
