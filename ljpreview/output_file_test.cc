#include "ljpreview/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/preview_support.h"

namespace ljpreview {

namespace {

TEST(OutputFileTest, WrittenUnderATemporaryNameAndRenamedWhenComplete) {
  test_support::TempDirectory dir;
  std::string path = dir.File("out.pdf");
  test_support::WriteFileBytes(path, "earlier");
  Failure failure;
  OutputFile file;
  CreateOutputFile(file, path, common::FileId{}, failure);
  ASSERT_EQ(failure.partial_files.size(), 1u);
  std::string big(100000, 'b');  // larger than the buffer
  EXPECT_TRUE(WriteOutput(file, "a", 1));
  EXPECT_TRUE(WriteOutput(file, big.data(), big.size()));
  EXPECT_TRUE(WriteOutput(file, "c", 1));
  EXPECT_EQ(test_support::ReadFileBytes(path), "earlier");
  CommitOutputFile(file, failure);
  EXPECT_EQ(test_support::ReadFileBytes(path), "a" + big + "c");
  EXPECT_TRUE(failure.partial_files.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(OutputFileTest, FailureRemovesThePartialFile) {
  test_support::TempDirectory dir;
  std::string path = dir.File("out.pdf");
  EXPECT_EXIT(
      {
        Failure failure;
        OutputFile file;
        CreateOutputFile(file, path, common::FileId{}, failure);
        WriteOutput(file, "partial", 7);
        Fail(failure, "stream", "read error");
      },
      ::testing::ExitedWithCode(kExitTrouble), "ljpreview: stream: read error\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST(OutputFileTest, MissingDirectoryIsReportedWithTheNameAskedFor) {
  EXPECT_EXIT(
      {
        Failure failure;
        OutputFile file;
        CreateOutputFile(file, "/nonexistent/out.pdf", common::FileId{}, failure);
      },
      ::testing::ExitedWithCode(kExitTrouble),
      "ljpreview: /nonexistent/out.pdf: No such file or directory\n");
}

}  // namespace

}  // namespace ljpreview
