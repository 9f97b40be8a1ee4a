/*
 * Lets a run call for attention, log a line or give a notice without asking whether it has the
 * means: an absent one makes the call do nothing.
 */
#include "app/run_services.h"

#include <string>

namespace kovisk::app {

void CallForAttention(RunServices& services) {
  if (services.attention) services.attention();
}

void Log(RunServices& services, LogMark mark, std::string_view text) {
  if (services.log != nullptr) services.log->Write(mark, text);
}

void Notice(RunServices& services, std::string_view text) {
  if (services.errors == nullptr) return;
  services.console.Flush();
  services.errors->Emit("kovisk: " + std::string(text) + "\n");
}

}  // namespace kovisk::app
