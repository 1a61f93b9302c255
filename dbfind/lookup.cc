#include "dbfind/lookup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dbfind/record.h"

namespace {

// A range of at most this many entries is read in one piece (4 KB)
// instead of being halved further.
constexpr std::uint64_t kSearchBlock = 512;

// First entry from `from` whose KeyHash is not below (or, with `above`, is
// above) `key_hash`.
std::uint64_t SearchIndex(Output& out, IndexFile& index, std::uint64_t from,
                          std::int32_t key_hash, bool above) {
  auto goes_before = [&](std::int32_t h) {
    return h < key_hash || (above && h == key_hash);
  };
  std::uint64_t low = from;
  std::uint64_t high = index.entry_count;
  while (high - low > kSearchBlock) {
    std::uint64_t middle = low + (high - low) / 2;
    if (goes_before(ReadIndexEntry(out, index, middle).key_hash)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  IndexEntry block[kSearchBlock];
  std::size_t n = ReadIndexEntries(out, index, low, block, high - low);
  std::size_t i = 0;
  while (i < n && goes_before(block[i].key_hash)) ++i;
  return low + i;
}

// The entries of the run, one per distinct KeyOffset (the first in index
// order), in ascending KeyOffset order.
std::vector<IndexEntry> DistinctTargets(Output& out, IndexFile& index,
                                        KeyRun run) {
  auto by_offset = [](const IndexEntry& a, const IndexEntry& b) {
    return a.key_offset != b.key_offset ? a.key_offset < b.key_offset
                                        : a.number < b.number;
  };
  auto same_offset = [](const IndexEntry& a, const IndexEntry& b) {
    return a.key_offset == b.key_offset;
  };
  std::vector<IndexEntry> targets;
  std::size_t distinct = 0;  // targets[0, distinct) is sorted and unique
  IndexEntry chunk[1024];
  for (std::uint64_t at = run.first; at < run.first + run.count;) {
    std::uint64_t left = run.first + run.count - at;
    std::size_t n = ReadIndexEntries(out, index, at, chunk,
                                     left < 1024 ? left : 1024);
    targets.insert(targets.end(), chunk, chunk + n);
    at += n;
    // Repeated offsets are merged as they come, so memory follows the
    // number of records printed, not the length of the run.
    if (targets.size() >= 2 * distinct + 1024 || at == run.first + run.count) {
      std::sort(targets.begin(), targets.end(), by_offset);
      targets.erase(std::unique(targets.begin(), targets.end(), same_offset),
                    targets.end());
      distinct = targets.size();
    }
  }
  return targets;
}

void FailAtRecord(Output& out, Database& db, const Problem& problem,
                  const IndexEntry& entry) {
  Fail(out, db.data.name,
       "offset " + std::to_string(problem.offset) + ": " + problem.text +
           " (reached from " + db.index.name + " offset " +
           std::to_string(entry.number * kIndexEntrySize) +
           "; dbfind --check tells more)");
}

}  // namespace

int ScanQueryWords(std::string_view argument, WordList& words) {
  SourceLine line;
  AssignText(line, ":");
  AppendText(line, argument);
  NormaliseLine(line);
  SplitWords(line.view(), words);
  return words.word_count > 0 ? words.word_count : 1;
}

KeyRun FindKeyRun(Output& out, IndexFile& index, std::int32_t key_hash) {
  KeyRun run;
  run.first = SearchIndex(out, index, 0, key_hash, false);
  if (run.first == index.entry_count) return run;
  // Most runs are short: look at the entries that follow in one read
  // before searching for the end.
  IndexEntry next[64];
  std::size_t n = ReadIndexEntries(out, index, run.first, next, 64);
  std::size_t i = 0;
  while (i < n && next[i].key_hash == key_hash) ++i;
  if (i < n || run.first + n == index.entry_count) {
    run.count = i;
  } else {
    run.count =
        SearchIndex(out, index, run.first + n, key_hash, true) - run.first;
  }
  return run;
}

bool LookUpWord(Output& out, Database& db, std::string_view word, bool hex) {
  std::int32_t key_hash = HashKeyWord(word);
  KeyRun run = FindKeyRun(out, db.index, key_hash);
  EmitQuoted(out, word);
  Emit(out, ": KeyHash ");
  EmitNumber(out, key_hash);
  if (run.count == 0) {
    Emit(out, ", not found\n");
    return false;
  }
  std::vector<IndexEntry> targets = DistinctTargets(out, db.index, run);
  Emit(out, ", ");
  EmitNumber(out, static_cast<std::int64_t>(targets.size()));
  if (targets.size() == 1) {
    Emit(out, " record\n");
  } else {
    Emit(out, " records (more than one record has this KeyHash: "
              "different words can share it)\n");
  }
  std::vector<Problem> problems;
  for (const IndexEntry& target : targets) {
    RecordPlace place;
    ReadRecordAt(out, db.data, target.key_offset, place);
    if (!place.readable) FailAtRecord(out, db, place.problem, target);
    problems.clear();
    CheckRecordBody(place, problems);
    if (!problems.empty()) FailAtRecord(out, db, problems.front(), target);
    EmitRecordHeader(out, place);
    EmitRecordBody(out, place, hex);
    if (!FollowedByRecord(out, db.data, place)) {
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
