#include "ljpreview/output_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/caught_failure.h"
#include "tests/support/preview_support.h"

namespace ljpreview {

namespace {

// Written without a name (the test directory's file system has unnamed
// files): nothing is there to be left behind until it is complete.
TEST(OutputFileTest, WrittenWithoutANameAndRenamedWhenComplete) {
  test_support::TempDirectory dir;
  std::string path = dir.File("out.pdf");
  test_support::WriteFileBytes(path, "earlier");
  PartialFiles partial;
  OutputFile file;
  CreateOutputFile(file, path, common::FileId{}, partial);
  EXPECT_TRUE(partial.paths.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                          std::filesystem::directory_iterator()),
            1);
  std::string big(100000, 'b');  // larger than the buffer
  EXPECT_TRUE(WriteOutput(file, "a", 1));
  EXPECT_TRUE(WriteOutput(file, big.data(), big.size()));
  EXPECT_TRUE(WriteOutput(file, "c", 1));
  EXPECT_EQ(test_support::ReadFileBytes(path), "earlier");
  CommitOutputFile(file, partial);
  EXPECT_EQ(test_support::ReadFileBytes(path), "a" + big + "c");
  EXPECT_TRUE(partial.paths.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(OutputFileTest, FailureRemovesThePartialFile) {
  test_support::TempDirectory dir;
  std::string path = dir.File("out.pdf");
  PartialFiles partial;
  OutputFile file;
  CreateOutputFile(file, path, common::FileId{}, partial);
  WriteOutput(file, "partial", 7);
  // Unnamed (the test directory's file system has unnamed files): there
  // is nothing to remove even before its descriptor is closed.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  close(file.fd);
  RemovePartialFiles(partial);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST(OutputFileTest, MissingDirectoryIsReportedWithTheNameAskedFor) {
  PartialFiles partial;
  OutputFile file;
  common::Failure failure = test_support::FailureOf([&] {
    CreateOutputFile(file, "/nonexistent/out.pdf", common::FileId{}, partial);
  });
  EXPECT_EQ(failure.number, kExitTrouble);
  EXPECT_EQ(common::FailureMessage(failure, "ljpreview"),
            "ljpreview: /nonexistent/out.pdf: No such file or directory\n");
  EXPECT_TRUE(partial.paths.empty());
}

}  // namespace

}  // namespace ljpreview
