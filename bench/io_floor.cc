// kovisk-io-floor: the disk work that any program answering the echomail status requests of a
// GT host must do, and nothing else, as the yardstick for a kovisk run on the same tree.
//
//   kovisk-io-floor DIR REPLY_BYTES
//
// DIR stands for drive C: of a host laid out by kovisk-sample-host (the message base in
// DIR/GT/NETMAIL). Every input file is read once, whole, MESSAGE.CTL in one read. For every
// request the message's text is stored as the host version keeps it, and the 128-byte header
// written back:
// - version 16: the message's bundle is read, a new text of its old bytes and REPLY_BYTES more
//   is written to a new file, synced, renamed over the bundle, and the directory synced;
// - version 15: the message's own file is rewritten in place (opened, emptied, REPLY_BYTES
//   written, synced).
// MESSAGE.CTL is synced once at the end. Prints the number of requests it answered.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

// The whole file, read in as few reads as its length allows into memory that nothing fills
// before.
struct Bytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
};

Bytes ReadAll(int fd, const std::string& path) {
  struct stat info;
  if (::fstat(fd, &info) != 0) Fail(path);
  Bytes bytes{std::unique_ptr<char[]>(new char[static_cast<size_t>(info.st_size)]), 0};
  const size_t length = static_cast<size_t>(info.st_size);
  while (bytes.size < length) {
    ssize_t got = ::pread(fd, bytes.data.get() + bytes.size, length - bytes.size,
                          static_cast<off_t>(bytes.size));
    if (got < 0) Fail(path);
    if (got == 0) break;
    bytes.size += static_cast<size_t>(got);
  }
  return bytes;
}

Bytes ReadWhole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path);
  Bytes bytes = ReadAll(fd, path);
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

// The request test of the message header record.
bool IsRequest(const char* record) {
  constexpr std::string_view kWords = "ECHOMAIL REPORT";
  const std::string_view subject(record + 65, 31);
  return record[0] == 0 && (record[104] != 0 || record[105] != 0 || record[106] != 0) &&
         (subject.substr(0, kWords.size()) == kWords ||
          subject.substr(10, kWords.size()) == kWords);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kovisk-io-floor DIR REPLY_BYTES\n");
    return 2;
  }
  const std::string drive = argv[1];
  const std::string reply(static_cast<size_t>(std::atol(argv[2])), 'r');
  const std::string gt = drive + "/GT/";
  const std::string netmail = gt + "NETMAIL/";
  const std::string bodies = netmail + "GTMSGS";

  const Bytes config = ReadWhole(gt + "MM/MM.CNF");
  const bool version_15 =
      std::string_view(config.data.get(), config.size).find("gc=15") != std::string_view::npos;
  for (const char* name : {"GTMDIR.BBS", "SCHEDULE.BBS", "NODELIST.BBS", "ROUTING.BBS"}) {
    (void)ReadWhole(gt + name);
  }
  (void)ReadWhole(drive + "/MAILOUT/GCONSOL.CTL");

  const std::string control_path = netmail + "MESSAGE.CTL";
  int control = ::open(control_path.c_str(), O_RDWR | O_CLOEXEC);
  if (control < 0) Fail(control_path);
  Bytes records = ReadAll(control, control_path);
  int directory = -1;
  if (!version_15) {
    directory = ::open(bodies.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) Fail(bodies);
  }
  const std::string work = bodies + "/TEMP.BAK";
  long answered = 0;
  for (size_t offset = 0; offset + 128 <= records.size; offset += 128) {
    char* record = records.data.get() + offset;
    if (!IsRequest(record)) continue;
    const long number = static_cast<unsigned char>(record[1]) |
                        (static_cast<long>(static_cast<unsigned char>(record[2])) << 8);
    if (version_15) {
      const std::string text = bodies + "/" + FiveDigits(number) + ".MSG";
      int out = ::open(text.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (out < 0 || ::ftruncate(out, 0) != 0) Fail(text);
      WriteAll(out, reply, text);
      if (::fsync(out) != 0 || ::close(out) != 0) Fail(text);
    } else {
      const std::string text = bodies + "/" + FiveDigits((number - 1) / 10 + 1) + ".MES";
      const Bytes old_text = ReadWhole(text);
      int out = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (out < 0) Fail(work);
      WriteAll(out, std::string_view(old_text.data.get(), old_text.size), work);
      WriteAll(out, reply, work);
      if (::fsync(out) != 0 || ::close(out) != 0) Fail(work);
      if (::rename(work.c_str(), text.c_str()) != 0) Fail(text);
      (void)::fsync(directory);
    }
    std::memcpy(record + 65, "  - KOV ", 8);
    if (::pwrite(control, record, 128, static_cast<off_t>(offset)) != 128) Fail(control_path);
    ++answered;
  }
  if (::fsync(control) != 0) Fail(control_path);
  if (directory >= 0) ::close(directory);
  ::close(control);
  std::printf("%ld\n", answered);
  return 0;
}
