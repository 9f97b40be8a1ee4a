#ifndef KOVISK_PLATFORM_CONSOLE_CONSOLE_H_
#define KOVISK_PLATFORM_CONSOLE_CONSOLE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/code_page.h"

namespace kovisk::platform {

// Foreground colours of the 16-colour text palette that the program uses.
enum class Colour : int {
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kBrightWhite = 15,
};

// Where console output goes, and what it is.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Sends UTF-8 text or control sequences.
  virtual void Emit(std::string_view bytes) = 0;
  // Pushes what was sent to the screen.
  virtual void Flush() {}
  // True when standard output is a terminal.
  virtual bool OutputIsTerminal() const = 0;
  // True when standard input and standard output are both terminals.
  virtual bool Interactive() const = 0;
  // Pauses briefly, discards keys typed ahead, waits for one key without echo.
  virtual void WaitForKey() = 0;
  // What the system said when text sent so far could not be written (a full disk, an I/O
  // error); nothing when all of it was, or when only a reader that went away missed it.
  virtual std::optional<std::string> WriteProblem() const { return std::nullopt; }
};

// Standard output and standard input, in the form the system offers them (a terminal on
// POSIX, a console on Windows, where line ends go out as CR LF and colours need the console's
// virtual-terminal mode, which is set for the run and put back at its end).
class StandardTerminal : public Terminal {
 public:
  StandardTerminal();
  ~StandardTerminal() override;
  StandardTerminal(const StandardTerminal&) = delete;
  StandardTerminal& operator=(const StandardTerminal&) = delete;

  void Emit(std::string_view bytes) override;
  void Flush() override;
  bool OutputIsTerminal() const override { return output_is_terminal_; }
  bool Interactive() const override { return interactive_; }
  void WaitForKey() override;
  std::optional<std::string> WriteProblem() const override { return write_problem_; }

 private:
  struct SystemState;  // what the system's form needs to put the terminal back

  // Keeps the first write failure, unless a reader that went away caused it.
  void NoteWriteFailure();

  bool output_is_terminal_ = false;
  bool interactive_ = false;
  std::optional<std::string> write_problem_;
  std::unique_ptr<SystemState> system_;
};

// Standard error: the notices and hints that are not part of the console transcript.
class ErrorOutput {
 public:
  virtual ~ErrorOutput() = default;
  // Sends UTF-8 text, whole lines ending in "\n".
  virtual void Emit(std::string_view text) = 0;
};

class StandardError : public ErrorOutput {
 public:
  void Emit(std::string_view text) override;
};

// Returns the CP437 text as UTF-8: 0 as a blank, 1 to 31 and 127 as their CP437 glyphs, every
// other byte as its CP437 character. No byte comes out as a control character.
std::string Cp437ToUtf8(std::string_view text);
// The same, added to the end of `out`.
void AppendCp437AsUtf8(std::string& out, std::string_view text);

enum class Colours {
  kOff,
  kOn,
  // For the host's own DOS screen, which the run's console reaches through the host's event
  // program: host texts as their own bytes (those a DOS console would act on, 7, 8, 9, 10, 13
  // and 27, as "?"), and colours and the clear-screen as the sequences of a DOS console's ANSI
  // driver.
  kForDos,
};

// The program's 80-column console. Text is host bytes (CP437), shown as UTF-8 (as their own
// bytes with Colours::kForDos); colours, the clear-screen and the bell are sent only with
// Colours::kOn and kForDos. Columns count from 1, one per byte; a line end is "\n".
class Console {
 public:
  // Host text is shown in `code_page`, which must outlive the console.
  Console(Terminal& terminal, Colours colours, const CodePage& code_page = CodePage::Cp437())
      : terminal_(terminal), colours_(colours), code_page_(code_page) {}
  ~Console();

  // Clears the screen and puts the cursor at the top left.
  void Clear();
  void SetColour(Colour colour);
  // Writes host text without ending the line.
  void Write(std::string_view text);
  void EndLine();
  void WriteLine(std::string_view text);
  // Writes blanks up to `column`; when the cursor already stands past it, the line is ended
  // first and the blanks lead to that column on the next line.
  void AdvanceTo(int column);
  void Bell();
  // The column where the next character goes.
  int column() const { return column_; }
  // True when standard input and output are both terminals.
  bool Interactive() const { return terminal_.Interactive(); }
  void WaitForKey();
  void Flush() { terminal_.Flush(); }
  // Pushes what was written out, then tells what kept it from the screen, if anything did (see
  // Terminal::WriteProblem).
  std::optional<std::string> WriteProblem() {
    terminal_.Flush();
    return terminal_.WriteProblem();
  }
  // The code page host texts are shown in, also for the log and standard error.
  const CodePage& code_page() const { return code_page_; }

 private:
  Terminal& terminal_;
  Colours colours_;
  const CodePage& code_page_;
  int column_ = 1;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_CONSOLE_CONSOLE_H_
