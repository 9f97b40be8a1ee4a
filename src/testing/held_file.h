#ifndef KOVISK_TESTING_HELD_FILE_H_
#define KOVISK_TESTING_HELD_FILE_H_

#include <cstdint>
#include <string>

// A file that another program holds open, as Windows lets a program keep others from reading,
// writing, renaming or deleting a file it has open. Windows only.
namespace kovisk::test_support {

// What the holder lets other programs do with the file while it holds it.
enum class Sharing {
  kNothing,       // a program that opens it for itself alone
  kRead,          // a viewer
  kReadAndWrite,  // a `type` loop, or a reader of the C runtime: no one may delete or rename it
  kEverything,    // reading, writing, renaming and deleting
};

class HeldFile {
 public:
  // Opens the host file for reading; held() tells whether it could be.
  HeldFile(const std::string& host_path, Sharing sharing);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool held() const;
  // Lets go of the file; nothing when it is not held.
  void Close();

 private:
  intptr_t handle_;
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_HELD_FILE_H_
