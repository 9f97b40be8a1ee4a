// kovisk-io-floor: the disk work that any program answering the echomail status requests of a
// GT host must do, and nothing else, as the yardstick for a kovisk run on the same tree.
//
//   kovisk-io-floor DIR REPORT_BYTES
//
// DIR stands for drive C: of a host laid out by kovisk-sample-host (the message base in
// DIR/GT/NETMAIL). Every input file is read once, whole. For every request of MESSAGE.CTL the
// message's bundle (version 16) or text file (version 15) is read, a new text of the old bytes
// and REPORT_BYTES more is written to a new file, synced, renamed over the old one, the
// directory synced, and the 128-byte header written back; MESSAGE.CTL is synced once at the end.
// Prints the number of requests it answered.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

std::string ReadWhole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path);
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) Fail(path);
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done <= 0) Fail(path);
    bytes.remove_prefix(static_cast<size_t>(done));
  }
}

std::string FiveDigits(long number) {
  char name[16];
  std::snprintf(name, sizeof name, "%05ld", number);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kovisk-io-floor DIR REPORT_BYTES\n");
    return 2;
  }
  const std::string drive = argv[1];
  const std::string report(static_cast<size_t>(std::atol(argv[2])), 'r');
  const std::string gt = drive + "/GT/";
  const std::string netmail = gt + "NETMAIL/";
  const std::string bodies = netmail + "GTMSGS";

  const std::string config = ReadWhole(gt + "MM/MM.CNF");
  const bool version_15 = config.find("gc=15") != std::string::npos;
  for (const char* name : {"GTMDIR.BBS", "SCHEDULE.BBS", "NODELIST.BBS", "ROUTING.BBS"}) {
    (void)ReadWhole(gt + name);
  }
  (void)ReadWhole(drive + "/MAILOUT/GCONSOL.CTL");

  const std::string control_path = netmail + "MESSAGE.CTL";
  int control = ::open(control_path.c_str(), O_RDWR | O_CLOEXEC);
  if (control < 0) Fail(control_path);
  int directory = ::open(bodies.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) Fail(bodies);
  const std::string work = bodies + "/TEMP.BAK";
  long answered = 0;
  char record[128];
  for (off_t offset = 0; ::pread(control, record, sizeof record, offset) == 128; offset += 128) {
    if (record[0] != 0 || std::memcmp(record + 65, "ECHOMAIL REPORT", 15) != 0) continue;
    const long number = static_cast<unsigned char>(record[1]) |
                        (static_cast<long>(static_cast<unsigned char>(record[2])) << 8);
    const std::string text =
        bodies + "/" +
        (version_15 ? FiveDigits(number) + ".MSG" : FiveDigits((number - 1) / 10 + 1) + ".MES");
    const std::string old_text = ReadWhole(text);
    int out = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) Fail(work);
    WriteAll(out, old_text, work);
    WriteAll(out, report, work);
    if (::fsync(out) != 0 || ::close(out) != 0) Fail(work);
    if (::rename(work.c_str(), text.c_str()) != 0) Fail(text);
    (void)::fsync(directory);
    std::memcpy(record + 65, "  - KOV ", 8);
    if (::pwrite(control, record, sizeof record, offset) != 128) Fail(control_path);
    ++answered;
  }
  if (::fsync(control) != 0) Fail(control_path);
  ::close(directory);
  ::close(control);
  std::printf("%ld\n", answered);
  return 0;
}
