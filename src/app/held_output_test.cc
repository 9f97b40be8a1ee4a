/*
 * Checks held output against a recorder that gathers both streams in one string, so that the order
 * between them can be compared. Each test ends by comparing the transcript after the holder's
 * inner scope has closed, so its destructor is covered as well.
 */
#include "app/held_output.h"

#include <gtest/gtest.h>

namespace kovisk::app {
namespace {

// Both streams in one transcript, standard error marked.
class Recorder : public platform::Terminal, public platform::ErrorOutput {
 public:
  void Emit(std::string_view bytes) override { text_.append(bytes); }
  bool OutputIsTerminal() const override { return false; }
  bool Interactive() const override { return true; }
  void WaitForKey() override { text_ += "<key>"; }
  const std::string& text() const { return text_; }

  // The recorder's own Emit overrides that of both bases and cannot tell which one was called, so
  // marked error text needs this separate class writing into the same string.
  class Errors : public platform::ErrorOutput {
   public:
    explicit Errors(Recorder& owner) : owner_(owner) {}
    void Emit(std::string_view text) override { owner_.text_ += "<err>" + std::string(text); }

   private:
    Recorder& owner_;
  };

 private:
  std::string text_;
};

TEST(HeldOutputTest, HoldsBothStreamsUntilReleasedThenPassesThrough) {
  Recorder recorder;
  Recorder::Errors errors(recorder);
  {
    HeldOutput held(recorder, errors);
    held.terminal().Emit("a");
    held.errors().Emit("hint\n");
    held.terminal().Emit("b");
    held.terminal().Flush();
    EXPECT_EQ(recorder.text(), "");
    held.Release();
    EXPECT_EQ(recorder.text(), "a<err>hint\nb");
    held.terminal().Emit("c");
    held.errors().Emit("d\n");
    // The list is empty by now: a second release must not replay "a", the hint or "b".
    held.Release();
  }
  EXPECT_EQ(recorder.text(), "a<err>hint\nbc<err>d\n");
}

TEST(HeldOutputTest, NeverReleasedWritesNothing) {
  Recorder recorder;
  Recorder::Errors errors(recorder);
  {
    HeldOutput held(recorder, errors);
    held.terminal().Emit("banner\n");
    held.errors().Emit("note\n");
  }
  EXPECT_EQ(recorder.text(), "");
}

TEST(HeldOutputTest, AKeyWaitAndAReleaseLetTheHeldTextOut) {
  Recorder recorder;
  Recorder::Errors errors(recorder);
  {
    HeldOutput held(recorder, errors);
    held.terminal().Emit("Hit any key");
    held.terminal().WaitForKey();
    // The prompt stands before the key mark because waiting releases the held text first.
    EXPECT_EQ(recorder.text(), "Hit any key<key>");
  }
  {
    HeldOutput held(recorder, errors);
    held.terminal().Emit(" done");
    held.Release();
    EXPECT_TRUE(held.released());
    held.Release();  // once released: nothing more happens
  }
  EXPECT_EQ(recorder.text(), "Hit any key<key> done");
}

}  // namespace
}  // namespace kovisk::app
