// Runs the built kovisk.exe on host trees whose files another program holds or protects, as a
// Windows sysop meets them: a reader, a viewer or a `type` loop on a bundle, a read-only text.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/held_file.h"
#include "testing/host_tree.h"

namespace kovisk::test_support {
namespace {

constexpr const char* kBundle =
    "\x18SOM0\r\na\r\n\x18SOM1\r\nb\r\n\x18SOM2\r\nold\r\n\x18SOM3\r\nd\r\n";

class HeldHostTree : public HostTree {
 public:
  void MakeVersion16() {
    WriteFile(drive_ / "gt/mm/mm.cnf", "name=demo\r\ngc=16\r\n");
    fs::remove(drive_ / "gt/netmail/gtmsgs/00003.msg");
    WriteFile(drive_ / "gt/netmail/gtmsgs/00001.mes", kBundle);
  }

  std::string HostPath(const std::string& relative) const {
    return fs::path(drive_ / relative).make_preferred().string();
  }
};

// Windows names ignore case: a host path shows the case the DOS text gives.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

TEST_F(HeldHostTree, ABundleThatAReaderHoldsIsNamedAndTheRequestWaits) {
  // A reader that lets others read and write but not rename (a `type` loop, a program of the C
  // runtime): the new bundle is made, the replace is refused, and the run ends there.
  MakeVersion16();
  const std::string bundle = HostPath("gt/netmail/gtmsgs/00001.mes");
  const std::string control = ReadFile(drive_ / "gt/netmail/message.ctl");
  HeldFile reader(bundle, Sharing::kReadAndWrite);
  ASSERT_TRUE(reader.held());
  Result held = Run();
  reader.Close();
  EXPECT_TRUE(held.output.ends_with("(Msg # 3)\n\nPath/File access error in FinishReportBody\n"))
      << held.output;
  EXPECT_NE(Lower(held.errors)
                .find(Lower(" in FinishReportBody: C:\\GT\\NETMAIL\\GTMSGS\\00001.MES\n"
                            "kovisk:   host path " +
                            bundle +
                            "\n"
                            "kovisk:   the file is in use by another program: close it and run "
                            "kovisk again; the new text is in TEMP.BAK beside it, and the old "
                            "text is unchanged\n")),
            std::string::npos)
      << held.errors;
  EXPECT_EQ(ReadFile(bundle), kBundle);
  EXPECT_EQ(ReadFile(drive_ / "gt/netmail/message.ctl"), control);
  const std::string work = ReadFile(drive_ / "gt/netmail/gtmsgs/TEMP.BAK");
  EXPECT_NE(work.find("\x18SOM2\r\nAn Echomail status report for Ann"), std::string::npos) << work;

  // Once the reader is gone the next run answers the request, as a run that was never held.
  Result again = Run();
  EXPECT_EQ(again.errors, "");
  EXPECT_TRUE(again.output.ends_with("(Msg # 3)\n  DONE\n")) << again.output;
  EXPECT_EQ(ReadFile(bundle), work);
  EXPECT_FALSE(fs::exists(drive_ / "gt/netmail/gtmsgs/TEMP.BAK"));
}

TEST_F(HeldHostTree, EveryFailureOfAReplyNamesItsFileOnStandardError) {
  // The reply cannot be begun, and the error lines that would say so cannot be written into
  // it either: the console ends in the error trap, standard error names the file and why.
  struct Case {
    const char* name;
    std::function<void(HeldHostTree&)> change;
    std::string file;  // held, from the drive
    Sharing sharing;
    std::vector<std::string> hints;
  } cases[] = {
      {"a bundle held with no sharing",
       [](HeldHostTree& t) { t.MakeVersion16(); },
       "gt/netmail/gtmsgs/00001.mes",
       Sharing::kNothing,
       {"in OpenReportBody: C:\\GT\\NETMAIL\\GTMSGS\\00001.MES\n",
        "kovisk:   the file is in use by another program: close it and run kovisk again\n"}},
      {"a text held by a viewer",
       [](HeldHostTree&) {},
       "gt/netmail/gtmsgs/00003.msg",
       Sharing::kRead,
       {"in OpenReportBody: C:\\GT\\NETMAIL\\GTMSGS\\00003.MSG\n",
        "kovisk:   the file is in use by another program: close it and run kovisk again\n"}},
      {"a missing bundle",
       [](HeldHostTree& t) {
         t.MakeVersion16();
         fs::remove(t.drive_ / "gt/netmail/gtmsgs/00001.mes");
       },
       "",
       Sharing::kNothing,
       {"kovisk: File not found in OpenReportBody: C:\\GT\\NETMAIL\\GTMSGS\\00001.MES\n",
        "kovisk:   the file is missing"}},
      {"a read-only text",
       [](HeldHostTree& t) {
         ::SetFileAttributesW((t.drive_ / "gt/netmail/gtmsgs/00003.msg").c_str(),
                              FILE_ATTRIBUTE_READONLY);
       },
       "",
       Sharing::kNothing,
       {"in OpenReportBody: C:\\GT\\NETMAIL\\GTMSGS\\00003.MSG\n", "(attrib -r \""}},
  };
  for (const Case& c : cases) {
    fs::remove_all(drive_);
    LayOut();
    c.change(*this);
    const auto before = ReadTree(root_);
    std::optional<HeldFile> holder;
    if (!c.file.empty()) {
      holder.emplace(HostPath(c.file), c.sharing);
      ASSERT_TRUE(holder->held()) << c.name;
    }
    Result result = Run();
    holder.reset();
    EXPECT_TRUE(
        result.output.ends_with("(Msg # 3)\n\nBad file name or number in ReportErrorTrap\n"))
        << c.name << "\n"
        << result.output;
    EXPECT_NE(result.errors.find("the request stays for the next run:\n"), std::string::npos)
        << c.name << "\n"
        << result.errors;
    for (const std::string& hint : c.hints) {
      EXPECT_NE(result.errors.find(hint), std::string::npos) << c.name << "\n" << result.errors;
    }
    EXPECT_EQ(ReadTree(root_), before) << c.name;
    ::SetFileAttributesW((drive_ / "gt/netmail/gtmsgs/00003.msg").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
}  // namespace kovisk::test_support
