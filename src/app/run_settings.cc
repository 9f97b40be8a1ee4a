/*
 * Settles a run's settings from its options and the environment, an option going before its
 * variable, and decides whether the console may use colours. The first setting that cannot be used
 * is reported and ends the reading without a result.
 */
#include "app/run_settings.h"

#include <string>

namespace kovisk::app {

std::optional<RunSettings> ReadRunSettings(Options& options,
                                           const platform::Environment& environment,
                                           platform::ErrorOutput& errors) {
  int code_page_number = options.code_page;
  // 0 means that no option gave a code page. An empty variable counts as an unset one.
  if (code_page_number == 0) {
    const std::string named = environment.Get("KOVISK_CODEPAGE").value_or("");
    if (!named.empty()) {
      std::optional<int> number = ParseCodePage(named);
      if (!number) {
        errors.Emit("kovisk: KOVISK_CODEPAGE needs 437, 850, 852 or 866\n");
        return std::nullopt;
      }
      code_page_number = *number;
    }
  }
  // The variable is read only while the option is off, so it can switch the setting on but cannot
  // undo --exit-status.
  if (!options.exit_status) {
    std::optional<bool> on =
        ParseExitStatusSetting(environment.Get("KOVISK_EXIT_STATUS").value_or(""));
    if (!on) {
      errors.Emit("kovisk: KOVISK_EXIT_STATUS needs 1 (on), or 0 or nothing (off)\n");
      return std::nullopt;
    }
    options.exit_status = *on;
  }
  std::optional<platform::CodePage> code_page =
      platform::CodePage::Load(code_page_number == 0 ? 437 : code_page_number);
  if (!code_page) {
    errors.Emit("kovisk: this system cannot convert code page " + std::to_string(code_page_number) +
                " (iconv)\n");
    return std::nullopt;
  }
  return RunSettings{std::move(*code_page)};
}

platform::Colours ConsoleColours(const platform::Terminal& terminal,
                                 const platform::Environment& environment) {
  std::optional<std::string> no_colour = environment.Get("NO_COLOR");
  // An empty NO_COLOR counts as unset. An unset TERM differs from "dumb" and so does not stop the
  // colours.
  const bool colours = terminal.OutputIsTerminal() && (!no_colour || no_colour->empty()) &&
                       environment.Get("TERM") != "dumb";
  return colours ? platform::Colours::kOn : platform::Colours::kOff;
}

}  // namespace kovisk::app
