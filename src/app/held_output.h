#ifndef KOVISK_APP_HELD_OUTPUT_H_
#define KOVISK_APP_HELD_OUTPUT_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace kovisk::app {

// Holds what goes to the console and to standard error until Release, then writes it all in
// the order it came and lets everything after it through. A run that is never released writes
// nothing to either stream. Used for runs from cron and timers, which mail whatever a run
// writes.
class HeldOutput {
 public:
  HeldOutput(platform::Terminal& terminal, platform::ErrorOutput& errors);
  // Drops what is still held: a run that never needed the sysop says nothing.
  ~HeldOutput();
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  // The streams to write to instead of the ones given.
  platform::Terminal& terminal() { return terminal_; }
  platform::ErrorOutput& errors() { return errors_; }

  // Writes everything held and stops holding. Calling it again does nothing.
  void Release();
  bool released() const { return released_; }

 private:
  enum class Stream { kConsole, kErrors };
  class HoldingTerminal : public platform::Terminal {
   public:
    explicit HoldingTerminal(HeldOutput& owner) : owner_(owner) {}
    void Emit(std::string_view bytes) override;
    void Flush() override;
    bool OutputIsTerminal() const override { return owner_.real_terminal_.OutputIsTerminal(); }
    bool Interactive() const override { return owner_.real_terminal_.Interactive(); }
    void WaitForKey() override;
    std::optional<std::string> WriteProblem() const override {
      return owner_.real_terminal_.WriteProblem();
    }

   private:
    HeldOutput& owner_;
  };
  class HoldingErrors : public platform::ErrorOutput {
   public:
    explicit HoldingErrors(HeldOutput& owner) : owner_(owner) {}
    void Emit(std::string_view text) override;

   private:
    HeldOutput& owner_;
  };

  void Hold(Stream stream, std::string_view text);

  platform::Terminal& real_terminal_;
  platform::ErrorOutput& real_errors_;
  HoldingTerminal terminal_;
  HoldingErrors errors_;
  bool released_ = false;
  std::vector<std::pair<Stream, std::string>> held_;
};

}  // namespace kovisk::app

#endif  // KOVISK_APP_HELD_OUTPUT_H_
