/*
 * Turns the options and the environment into the settings and services of an event::Watcher, then
 * runs it and returns its status. The home directory and the means to start runs are checked
 * first. The log is opened only after that, so a start refused here is told on standard error
 * alone. A begin and an end line frame the watcher's own lines in the log.
 */
#include "app/watch.h"

#include <memory>
#include <string>

#include "app/failure_words.h"
#include "app/run_log.h"
#include "event/watcher.h"
#include "host/discovery.h"
#include "kovisk_version.h"
#include "platform/files/log_file.h"

namespace kovisk::app {

int Watch(const Options& options, const platform::CodePage& code_page,
          const platform::Environment& environment, platform::FileSystem& host_tree,
          const ProgramServices& services) {
  platform::ErrorOutput& errors = services.errors;
  const std::optional<std::string> home = host::FindHomeDirectory(environment);
  if (!home) {
    errors.Emit(
        "kovisk: GTPATH is not set: --watch needs the host's home directory as the host knows "
        "it (GTPATH='C:\\GT'), or a DOSBox configuration whose [autoexec] sets it\n");
    return 1;
  }
  if (services.children == nullptr || services.program.empty()) {
    errors.Emit(
        "kovisk: --watch cannot start the runs: this system does not tell where the "
        "kovisk program itself is\n");
    return 1;
  }
  event::WatcherSettings settings;
  settings.home_directory = *home;
  settings.program = services.program;
  // Each run gets the watcher's own settings; the environment's it inherits.
  if (!options.log_file.empty()) {
    settings.run_options.insert(settings.run_options.end(), {"--log", options.log_file});
  }
  if (!options.dosbox_conf.empty()) {
    settings.run_options.insert(settings.run_options.end(), {"--dosbox-conf", options.dosbox_conf});
  }
  // Zero passes no --codepage; 850, say, becomes the two arguments "--codepage" and "850".
  if (options.code_page != 0) {
    settings.run_options.insert(settings.run_options.end(),
                                {"--codepage", std::to_string(options.code_page)});
  }
  settings.exit_status = options.exit_status;
  settings.code_page = &code_page;

  // The option wins over KOVISK_LOG; an empty name from either means that no log is opened.
  const std::string log_name =
      !options.log_file.empty() ? options.log_file : environment.Get("KOVISK_LOG").value_or("");
  std::unique_ptr<platform::LogFile> log_file;
  if (!log_name.empty()) log_file = services.user_files.OpenLog(log_name);
  // log is given a bare pointer to the file, null without a log, so log_file is declared before it
  // and destroyed after it.
  RunLog log(log_file.get(), PrintableText(log_name), services.clock, services.process_id, errors,
             {});
  // The values stand in the order WatcherServices expects. *services.children relies on the null
  // check above, and the lambdas refer to log and code_page, which must outlive the watcher.
  event::WatcherServices watcher_services{host_tree,
                                          *services.children,
                                          services.watch_directory,
                                          services.seconds_now,
                                          errors,
                                          [&log](bool failure, std::string_view text) {
                                            log.Write(failure ? LogMark::kFailure : LogMark::kEvent,
                                                      text);
                                          },
                                          services.stop,
                                          [&code_page](const platform::Failure& failure) {
                                            return FailureLogText(failure, code_page);
                                          }};
  log.Write(LogMark::kEvent, "begin, kovisk " KOVISK_VERSION ", watch");
  const int status = event::Watcher(settings, watcher_services).Run();
  // Written whatever status Run returns; a begin line without it means that Run has not returned.
  log.Write(LogMark::kEvent, "end, kovisk " KOVISK_VERSION ", watch");
  return status;
}

}  // namespace kovisk::app
