#include "dbcomp/output_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_files.h"

namespace dbcomp {

namespace {

constexpr common::Site kTestSite{0x7777, 0x0003};

// Pieces of every size around the block's, written through one block:
// the file holds them all, in order, once flushed, and nothing before a
// block is full.
TEST(OutputBlockTest, FileHoldsEveryPieceInOrder) {
  struct Case {
    const char* what;
    std::vector<std::size_t> pieces;
  } cases[] = {
      {"records", {8, 8, 1000, 16000, 8}},
      {"filling the block exactly", {kOutputBlockSize - 8, 8, 8}},
      {"one past the block", {kOutputBlockSize - 8, 9, 3}},
      {"larger than a block", {5, kOutputBlockSize + 7, 5}},
      {"nothing", {}},
  };
  static OutputBlock block;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = test_support::MakeTempDir() + "/out";
    common::FileHandle file = common::CreateForWriting(path, kTestSite);
    std::string expected;
    for (std::size_t size : c.pieces) {
      std::string piece(size, static_cast<char>('a' + expected.size() % 26));
      WriteGathered(file, block, piece.data(), piece.size(), kTestSite);
      expected += piece;
      EXPECT_EQ(test_support::ReadFileBytes(path).size() + block.used,
                expected.size());
    }
    FlushGathered(file, block, kTestSite);
    EXPECT_EQ(block.used, 0u);
    common::StartWriteback(file);
    common::CloseFile(file, kTestSite);
    EXPECT_EQ(test_support::ReadFileBytes(path), expected);
  }
}

}  // namespace

}  // namespace dbcomp
