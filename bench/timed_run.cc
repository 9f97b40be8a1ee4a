// kovisk-timed-run: runs a command and appends what it cost to a file, to a microsecond.
//
//   kovisk-timed-run OUT_FILE COMMAND [ARG...]
//
// Appends one line to OUT_FILE: the wall time from just before the command starts to just after
// it ends (the monotonic clock), its CPU time (user and system) and its peak resident memory in
// KiB, as "wall_seconds cpu_seconds max_rss_kib". The command's standard output and standard
// error go to /dev/null. Exits 1 when the command does not end with status 0.
// GNU time gives wall time to a hundredth of a second, too coarse for a run of a few
// milliseconds.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9; }

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kovisk-timed-run OUT_FILE COMMAND [ARG...]\n");
    return 2;
  }
  FILE* out = std::fopen(argv[1], "a");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      return 1;
    }
  }
  timespec end;
  clock_gettime(CLOCK_MONOTONIC, &end);
  std::fprintf(out, "%.6f %.6f %ld\n", Seconds(end) - Seconds(start),
               Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss);
  std::fclose(out);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "kovisk-timed-run: %s ended with status %d (127: it could not be run)\n",
                 argv[2], WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 1;
  }
  return 0;
}
