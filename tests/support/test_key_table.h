// Test support: a KeyTable over arrays of its own, filled with chosen
// entries, for the tests of the sort and of the index pass.
#pragma once

#include <cstdint>
#include <vector>

#include "dbcomp/work_areas.h"
#include "format/file_format.h"

namespace test_support {

// A KeyTable with room for kMaxKeys entries, without the work areas.
struct TestKeyTable {
  std::int32_t hash[dbcomp::kMaxKeys];
  std::uint32_t offset[dbcomp::kMaxKeys];
  dbcomp::KeyTable keys{hash, offset, 0};
  TestKeyTable() = default;
  TestKeyTable(const TestKeyTable&) = delete;
  TestKeyTable& operator=(const TestKeyTable&) = delete;
};

// Makes `entries` the table's entries 1 to entries.size(), in order.
inline void FillKeyTable(dbcomp::KeyTable& keys,
                         const std::vector<format::IndexRecord>& entries) {
  keys.key_count = static_cast<std::uint16_t>(entries.size());
  for (std::size_t k = 1; k <= entries.size(); ++k) {
    dbcomp::HashOf(keys, static_cast<int>(k)) = entries[k - 1].key_hash;
    dbcomp::OffsetOf(keys, static_cast<int>(k)) = entries[k - 1].key_offset;
  }
}

}  // namespace test_support
