// The programs on a file system without unnamed files (O_TMPFILE refused,
// by a preloaded library): dbcomp's new pair and ljpreview's PDF are then
// made under named temporaries, and end byte for byte as where unnamed
// files exist, replacing what was there and leaving no temporary behind.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/directory_fixture.h"

namespace {

class NoUnnamedFiles : public test_support::DirectoryTest {
 protected:
  // The run's options with the library preloaded, its refusals logged.
  test_support::CommandOptions Preloaded() const {
    test_support::CommandOptions options;
    options.environment = {
        std::string("LD_PRELOAD=") + DBTOOLS_NO_UNNAMED_FILES_PATH,
        "NO_UNNAMED_FILES_LOG=" + Path("refusals.log"), "PAPERSIZE=letter"};
    return options;
  }
  // Whether the preloaded library refused an unnamed file.
  bool Refused() const {
    return test_support::FileExists(Path("refusals.log")) &&
           !Get("refusals.log").empty();
  }
  // The names in the directory that are none of `kept`.
  std::vector<std::string> Others(const std::vector<std::string>& kept) const {
    std::vector<std::string> others;
    for (const std::string& name : Files()) {
      if (std::find(kept.begin(), kept.end(), name) == kept.end()) {
        others.push_back(name);
      }
    }
    return others;
  }
};

TEST_F(NoUnnamedFiles, DbcompMakesAndReplacesThePair) {
  for (const char* name : {"FRUIT.DBL", "LOGO.ICN"}) {
    std::filesystem::copy_file(std::string(DBTOOLS_EXAMPLES_DIR) + "/" + name,
                               Path(name));
  }
  ASSERT_EQ(
      test_support::RunCommand(DBTOOLS_DBCOMP_PATH, {"FRUIT"}, dir_).exit_code,
      0);
  const std::string data = Get("FRUIT.DBS");
  const std::string index = Get("FRUIT.IDX");
  std::filesystem::remove(Path("FRUIT.DBS"));
  std::filesystem::remove(Path("FRUIT.IDX"));
  // Made, then made again over the pair the first run left.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    test_support::CommandRun result = test_support::RunCommand(
        DBTOOLS_DBCOMP_PATH, {"FRUIT"}, dir_, Preloaded());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Get("FRUIT.DBS"), data);
    EXPECT_EQ(Get("FRUIT.IDX"), index);
    EXPECT_EQ(Others({"FRUIT.DBL", "LOGO.ICN", "FRUIT.DBS", "FRUIT.IDX",
                      "refusals.log"}),
              std::vector<std::string>{});
  }
  EXPECT_TRUE(Refused());
}

#ifdef DBTOOLS_LJPREVIEW_PATH
TEST_F(NoUnnamedFiles, LjpreviewMakesAndReplacesItsPdf) {
  Put("notes.txt", "a first line\r\nand a second\r\n.FF\r\nnext page\r\n");
  ASSERT_EQ(test_support::RunCommand(DBTOOLS_LJPRINT_PATH,
                                     {"-o", "STREAM", "notes.txt"}, dir_)
                .exit_code,
            0);
  test_support::CommandOptions plain;
  plain.environment = {"PAPERSIZE=letter"};
  ASSERT_EQ(test_support::RunCommand(DBTOOLS_LJPREVIEW_PATH,
                                     {"-o", "OUT.pdf", "STREAM"}, dir_, plain)
                .exit_code,
            0);
  const std::string pdf = Get("OUT.pdf");
  ASSERT_FALSE(pdf.empty());
  std::filesystem::remove(Path("OUT.pdf"));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    test_support::CommandRun result = test_support::RunCommand(
        DBTOOLS_LJPREVIEW_PATH, {"-o", "OUT.pdf", "STREAM"}, dir_, Preloaded());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Get("OUT.pdf"), pdf);
    EXPECT_EQ(Others({"notes.txt", "STREAM", "OUT.pdf", "refusals.log"}),
              std::vector<std::string>{});
  }
  EXPECT_TRUE(Refused());
}
#endif

}  // namespace
