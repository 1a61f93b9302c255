#include "dbfind/lookup.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "dbfind/record.h"
#include "format/key_hash.h"

namespace dbfind {

namespace {

// The entries that a search read last: the block [first, first + count)
// and, when the halving read it, the entry just after the block.
struct SearchBlock {
  std::uint64_t first = 0;
  std::size_t count = 0;
  IndexEntry entries[kSearchBlock + 1];  // the block, then the one after
  bool after_known = false;
};

// Entry `number`, met at node `node` of the search tree (0: a node not
// kept, as in a search that does not start at entry 0).
IndexEntry SearchTreeEntry(IndexFile& index, std::uint64_t number,
                           std::uint64_t node) {
  if (node == 0) return ReadIndexEntry(index, number);
  std::uint64_t bit = std::uint64_t{1} << node;
  if ((index.tree_known & bit) == 0) {
    index.tree[node] = ReadIndexEntry(index, number);
    index.tree_known |= bit;
  }
  return index.tree[node];
}

// First entry from `from` whose KeyHash is not below (or, with `above`, is
// above) `key_hash`; leaves the entries it read last in `block`.
std::uint64_t SearchIndex(IndexFile& index, std::uint64_t from,
                          std::int32_t key_hash, bool above,
                          SearchBlock& block) {
  auto goes_before = [&](std::int32_t h) {
    return h < key_hash || (above && h == key_hash);
  };
  std::uint64_t low = from;
  std::uint64_t high = index.entry_count;
  std::uint64_t node = from == 0 ? 1 : 0;
  block.after_known = false;
  IndexEntry at_high{};
  while (high - low > kSearchBlock) {
    std::uint64_t middle = low + (high - low) / 2;
    IndexEntry e = SearchTreeEntry(index, middle, node);
    bool before = goes_before(e.key_hash);
    if (before) {
      low = middle + 1;
    } else {
      high = middle;
      at_high = e;
      block.after_known = true;
    }
    if (node != 0) node = 2 * node + (before ? 1 : 0);
    if (node >= kSearchTreeNodes) node = 0;  // below the nodes kept
  }
  block.first = low;
  block.count = ReadIndexEntries(index, low, block.entries, high - low);
  if (block.after_known) block.entries[block.count] = at_high;
  std::size_t i = 0;
  while (i < block.count && goes_before(block.entries[i].key_hash)) ++i;
  return low + i;
}

// The first entry of [low, high) of a mapped index whose KeyHash is not
// below (or, with `above`, is above) `key_hash`, by halving on the
// KeyHashes alone.
std::uint64_t MappedBound(const std::uint8_t* bytes, std::uint64_t low,
                          std::uint64_t high, std::int32_t key_hash,
                          bool above) {
  std::uint64_t n = high - low;
  while (n > 0) {
    std::uint64_t half = n / 2;
    std::int32_t h =
        format::DecodeIndexRecord(bytes + (low + half) * kIndexEntrySize)
            .key_hash;
    if (h < key_hash || (above && h == key_hash)) {
      low += half + 1;
      n -= half + 1;
    } else {
      n = half;
    }
  }
  return low;
}

// FindKeyRun in a mapped index: the run's first entry by halving down to
// it, its entries taken as they follow (those the head holds; a longer run
// is ended by a second halving). Only the run's own entries are decoded.
KeyRun FindMappedKeyRun(const IndexFile& index, std::int32_t key_hash) {
  KeyRun run;
  const std::uint8_t* bytes = index.whole.bytes;
  std::uint64_t end = index.entry_count;
  run.first = MappedBound(bytes, 0, end, key_hash, false);
  std::uint64_t at = run.first;
  while (at < end && run.known < std::size(run.head)) {
    IndexEntry e = DecodeIndexEntry(bytes + at * kIndexEntrySize, at);
    if (e.key_hash != key_hash) break;
    run.head[run.known++] = e;
    ++at;
  }
  if (run.known == std::size(run.head)) {
    at = MappedBound(bytes, at, end, key_hash, true);
  }
  run.count = at - run.first;
  return run;
}

// The entries of the run, one per distinct KeyOffset (the first in index
// order), in ascending KeyOffset order.
// Not inlined: its chunk of entries (16 KB) would put the usual lookup's
// reads on stack pages further down.
[[gnu::noinline]] std::vector<IndexEntry> DistinctTargets(IndexFile& index,
                                                          const KeyRun& run) {
  auto same_offset = [](const IndexEntry& a, const IndexEntry& b) {
    return a.key_offset == b.key_offset;
  };
  std::vector<IndexEntry> targets(run.head, run.head + run.known);
  std::size_t distinct = 0;  // targets[0, distinct) is sorted and unique
  IndexEntry chunk[1024];
  std::uint64_t end = run.first + run.count;
  for (std::uint64_t at = run.first + run.known; at <= end;) {
    // Repeated offsets are merged as they come, so memory follows the
    // number of records printed, not the length of the run.
    if (targets.size() >= 2 * distinct + 1024 || at == end) {
      std::sort(targets.begin(), targets.end(), InOffsetOrder);
      targets.erase(std::unique(targets.begin(), targets.end(), same_offset),
                    targets.end());
      distinct = targets.size();
      if (at == end) break;
    }
    std::uint64_t left = end - at;
    std::size_t n =
        ReadIndexEntries(index, at, chunk, left < 1024 ? left : 1024);
    targets.insert(targets.end(), chunk, chunk + n);
    at += n;
  }
  return targets;
}

common::Failure RecordFailure(const Database& db, const Problem& problem,
                              const IndexEntry& entry) {
  return FindFailure(db.data.name,
                     "offset " + std::to_string(problem.offset) + ": " +
                         problem.text + " (reached from " + db.index.name +
                         " offset " +
                         std::to_string(entry.number * kIndexEntrySize) +
                         "; dbfind --check tells more)");
}

}  // namespace

int ScanQueryWords(std::string_view argument, format::WordList& words) {
  format::SourceLine line;
  common::AssignText(line, ":");
  common::AppendText(line, argument);
  format::NormaliseLine(line);
  format::SplitWords(line.view(), words);
  return words.word_count > 0 ? words.word_count : 1;
}

namespace {

// FindKeyRun by reads.
KeyRun FindReadKeyRun(IndexFile& index, std::int32_t key_hash) {
  KeyRun run;
  SearchBlock block;
  run.first = SearchIndex(index, 0, key_hash, false, block);
  if (run.first == index.entry_count) return run;
  // The run's entries that the search read: from run.first to the end of
  // the block, and the entry after it.
  std::size_t known = block.count + (block.after_known ? 1 : 0);
  std::size_t i = static_cast<std::size_t>(run.first - block.first);
  while (i < known && block.entries[i].key_hash == key_hash) {
    run.head[run.known++] = block.entries[i++];
  }
  run.count = run.known;
  std::uint64_t next = block.first + known;
  if (i < known || next == index.entry_count) return run;
  // Most runs are short: look at the entries that follow in one read
  // before searching for the end.
  IndexEntry following[64];
  std::size_t n = ReadIndexEntries(index, next, following, 64);
  std::size_t k = 0;
  while (k < n && following[k].key_hash == key_hash) {
    if (run.known < std::size(run.head)) run.head[run.known++] = following[k];
    ++k;
  }
  run.count += k;
  if (k < n || next + n == index.entry_count) return run;
  run.count = SearchIndex(index, next + n, key_hash, true, block) - run.first;
  return run;
}

}  // namespace

KeyRun FindKeyRun(IndexFile& index, std::int32_t key_hash) {
  // Each way makes the result in place: a KeyRun is some 8 KB.
  return index.whole.mapped ? FindMappedKeyRun(index, key_hash)
                            : FindReadKeyRun(index, key_hash);
}

bool LookUpWord(Output& out, Database& db, std::string_view word, bool hex) {
  std::int32_t key_hash = format::HashKeyWord(word);
  KeyRun run = FindKeyRun(db.index, key_hash);
  // The line put together: the word in quotes when it is plain text, as
  // scanned words nearly always are, then the rest.
  constexpr std::size_t kPlainWordRoom = 64;
  char line[1 + kPlainWordRoom + kPlainTestRoom + 160];
  char* end = line;
  if (word.size() <= kPlainWordRoom &&
      CopyPlainText(line + 1, word) == word.size()) {
    line[0] = '"';
    end = PutText(line + 1 + word.size(), "\": KeyHash ");
  } else {
    EmitQuoted(out, word);
    end = PutText(line, ": KeyHash ");
  }
  end = PutNumber(end, key_hash);
  if (run.count == 0) {
    end = PutText(end, ", not found\n");
    Emit(out, std::string_view(line, static_cast<std::size_t>(end - line)));
    return false;
  }
  // One entry, the usual run, is its own list of targets.
  std::vector<IndexEntry> distinct;
  std::span<const IndexEntry> targets(run.head, 1);
  if (run.count != 1) {
    distinct = DistinctTargets(db.index, run);
    targets = distinct;
  }
  end = PutText(end, ", ");
  end = PutNumber(end, static_cast<std::int64_t>(targets.size()));
  end = PutText(end, targets.size() == 1
                         ? " record\n"
                         : " records (more than one record has this "
                           "KeyHash: different words can share it)\n");
  Emit(out, std::string_view(line, static_cast<std::size_t>(end - line)));
  std::vector<Problem> problems;
  for (const IndexEntry& target : targets) {
    RecordPlace place;
    ReadRecordAt(db.data, target.key_offset, place);
    if (!place.readable) throw RecordFailure(db, place.problem, target);
    problems.clear();
    CheckRecordBody(place, problems);
    if (!problems.empty()) throw RecordFailure(db, problems.front(), target);
    EmitRecordHeader(out, place);
    EmitRecordBody(out, place, hex);
    if (!FollowedByRecord(db.data, place)) {
      Warn(out, db.index.name,
           "offset " + std::to_string(target.number * kIndexEntrySize) +
               ": KeyOffset " + std::to_string(target.key_offset) +
               " may not lead to the start of a record: no record follows "
               "the one there, so the index may not belong to " +
               db.data.name + " (dbfind --check tells more)");
    }
    FlushOutputIfLarge(out);
  }
  return true;
}

}  // namespace dbfind
