#include "ljpreview/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/preview_support.h"

namespace {

TEST(OutputFileTest, WrittenUnderATemporaryNameAndRenamedWhenComplete) {
  TempDirectory dir;
  std::string path = dir.File("out.pdf");
  WriteFileBytes(path, "earlier");
  Failure failure;
  OutputFile file;
  CreateOutputFile(file, path, FileId{}, failure);
  ASSERT_EQ(failure.partial_files.size(), 1u);
  std::string big(100000, 'b');  // larger than the buffer
  EXPECT_TRUE(WriteOutput(file, "a", 1));
  EXPECT_TRUE(WriteOutput(file, big.data(), big.size()));
  EXPECT_TRUE(WriteOutput(file, "c", 1));
  EXPECT_EQ(ReadFileBytes(path), "earlier");
  CommitOutputFile(file, failure);
  EXPECT_EQ(ReadFileBytes(path), "a" + big + "c");
  EXPECT_TRUE(failure.partial_files.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(OutputFileTest, FailureRemovesThePartialFile) {
  TempDirectory dir;
  std::string path = dir.File("out.pdf");
  EXPECT_EXIT(
      {
        Failure failure;
        OutputFile file;
        CreateOutputFile(file, path, FileId{}, failure);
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
        CreateOutputFile(file, "/nonexistent/out.pdf", FileId{}, failure);
      },
      ::testing::ExitedWithCode(kExitTrouble),
      "ljpreview: /nonexistent/out.pdf: No such file or directory\n");
}

}  // namespace
