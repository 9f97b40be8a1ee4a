/*
 * Test doubles that append each emitted piece to a string, so text() gives back the whole output
 * in order. The terminal answers both of its queries from one flag fixed at construction.
 */
#ifndef KOVISK_TESTING_CAPTURING_OUTPUT_H_
#define KOVISK_TESTING_CAPTURING_OUTPUT_H_

#include <string>
#include <string_view>

#include "platform/console/console.h"

namespace kovisk::test_support {

// Collects everything sent, for tests.
class CapturingTerminal : public platform::Terminal {
 public:
  explicit CapturingTerminal(bool is_terminal = false) : is_terminal_(is_terminal) {}
  void Emit(std::string_view bytes) override { text_.append(bytes); }
  bool OutputIsTerminal() const override { return is_terminal_; }
  bool Interactive() const override { return is_terminal_; }
  // Returns at once, so a pause in the tested code cannot hang the test; the count shows how often
  // it asked for a key.
  void WaitForKey() override { ++keys_waited_; }

  const std::string& text() const { return text_; }
  int keys_waited() const { return keys_waited_; }

 private:
  bool is_terminal_;
  std::string text_;
  int keys_waited_ = 0;
};

// Collects everything sent, for tests.
class CapturingErrorOutput : public platform::ErrorOutput {
 public:
  void Emit(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_CAPTURING_OUTPUT_H_
