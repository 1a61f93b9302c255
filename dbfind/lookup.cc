#include "dbfind/lookup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dbfind/record.h"

namespace {

// First entry from `from` whose KeyHash is not below (or, with `above`, is
// above) `key_hash`.
std::uint64_t SearchIndex(Output& out, IndexFile& index, std::uint64_t from,
                          std::int32_t key_hash, bool above) {
  std::uint64_t low = from;
  std::uint64_t high = index.entry_count;
  while (low < high) {
    std::uint64_t middle = low + (high - low) / 2;
    std::int32_t h = ReadIndexEntry(out, index, middle).key_hash;
    if (h < key_hash || (above && h == key_hash)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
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
  if (run.first == index.entry_count ||
      ReadIndexEntry(out, index, run.first).key_hash != key_hash) {
    return run;
  }
  run.count = SearchIndex(out, index, run.first + 1, key_hash, true) - run.first;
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
    FlushOutputIfLarge(out);
  }
  return true;
}
