#include "app/held_output.h"

namespace kovisk::app {

HeldOutput::HeldOutput(platform::Terminal& terminal, platform::ErrorOutput& errors)
    : real_terminal_(terminal), real_errors_(errors), terminal_(*this), errors_(*this) {}

HeldOutput::~HeldOutput() = default;

void HeldOutput::Release() {
  if (released_) return;
  released_ = true;
  for (const auto& [stream, text] : held_) {
    if (stream == Stream::kConsole) {
      real_terminal_.Emit(text);
    } else {
      // Console text may still sit in a buffer; without this flush the error text could overtake
      // it.
      real_terminal_.Flush();
      real_errors_.Emit(text);
    }
  }
  held_.clear();
  real_terminal_.Flush();
}

void HeldOutput::Hold(Stream stream, std::string_view text) {
  // Pieces of one stream that follow each other are kept together.
  if (!held_.empty() && held_.back().first == stream) {
    held_.back().second.append(text);
  } else {
    held_.emplace_back(stream, std::string(text));
  }
}

void HeldOutput::HoldingTerminal::Emit(std::string_view bytes) {
  if (owner_.released_) {
    owner_.real_terminal_.Emit(bytes);
  } else {
    owner_.Hold(Stream::kConsole, bytes);
  }
}

void HeldOutput::HoldingTerminal::Flush() {
  if (owner_.released_) owner_.real_terminal_.Flush();
}

void HeldOutput::HoldingTerminal::WaitForKey() {
  // Nobody answers a prompt that cannot be seen.
  owner_.Release();
  owner_.real_terminal_.WaitForKey();
}

void HeldOutput::HoldingErrors::Emit(std::string_view text) {
  if (owner_.released_) {
    owner_.real_terminal_.Flush();
    owner_.real_errors_.Emit(text);
  } else {
    owner_.Hold(Stream::kErrors, text);
  }
}

}  // namespace kovisk::app
