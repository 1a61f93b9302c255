#include "dbfind/entry_stream.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace dbfind {

namespace {

// Sorts `count` entries that are in index order by KeyOffset, keeping
// index order among equal KeyOffsets: a stable radix sort on KeyOffset,
// 11 bits at a time (a pass whose digit is the same for all is left out),
// for many entries, a comparison sort for few.
void SortByOffset(IndexEntry* entries, std::size_t count,
                  std::vector<IndexEntry>& spare) {
  if (count < (1 << 16)) {
    std::sort(entries, entries + count, InOffsetOrder);
    return;
  }
  spare.resize(count);
  IndexEntry* from = entries;
  IndexEntry* to = spare.data();
  constexpr int kDigitBits = 11;
  constexpr std::uint32_t kDigits = 1u << kDigitBits;
  std::size_t place[kDigits];
  for (int shift = 0; shift < 32; shift += kDigitBits) {
    std::fill(place, place + kDigits, 0);
    for (std::size_t i = 0; i < count; ++i) {
      ++place[(from[i].key_offset >> shift) & (kDigits - 1)];
    }
    if (place[(from[0].key_offset >> shift) & (kDigits - 1)] == count) continue;
    std::size_t sum = 0;
    for (std::size_t& p : place) {
      std::size_t n = p;
      p = sum;
      sum += n;
    }
    for (std::size_t i = 0; i < count; ++i) {
      to[place[(from[i].key_offset >> shift) & (kDigits - 1)]++] = from[i];
    }
    std::swap(from, to);
  }
  if (from != entries) std::copy(from, from + count, entries);
}

std::size_t BufferEntries(const EntryStream& stream) {
  std::size_t n = stream.capacity / stream.fan_in;
  return n > 0 ? n : 1;
}

common::Failure ScratchFailure(int err) {
  return FindFailure("scratch file", common::ErrorText(err));
}

// Reads the next buffer of `run` from the scratch file; false when the run
// is used up.
bool FillRun(EntryStream& stream, EntryRun& run) {
  if (run.left == 0) return false;
  std::size_t n = BufferEntries(stream);
  if (n > run.left) n = static_cast<std::size_t>(run.left);
  run.buffer.resize(n);
  std::size_t done = 0;
  int err = common::ReadAt(stream.scratch, run.next * sizeof(IndexEntry),
                           run.buffer.data(), n * sizeof(IndexEntry), done);
  if (err != 0) throw ScratchFailure(err);
  if (done < n * sizeof(IndexEntry)) throw ScratchFailure(EIO);
  run.next += n;
  run.left -= n;
  run.pos = 0;
  return true;
}

std::uint64_t RunKey(const EntryStream& stream, std::size_t run) {
  const EntryRun& r = stream.runs[run];
  return std::uint64_t{r.buffer[r.pos].key_offset} << 32 | run;
}

// Makes `runs` the runs being merged: fills each buffer and plays the
// tournament from the leaves up, keeping each match's loser.
void StartMerge(EntryStream& stream, std::vector<EntryRun> runs) {
  stream.runs = std::move(runs);
  std::size_t k = stream.runs.size();
  std::vector<std::uint64_t> won(2 * k);
  for (std::size_t r = 0; r < k; ++r) {
    won[k + r] = FillRun(stream, stream.runs[r]) ? RunKey(stream, r) : kRunDone;
  }
  stream.losers.assign(k, kRunDone);
  for (std::size_t i = k; i-- > 1;) {
    won[i] = std::min(won[2 * i], won[2 * i + 1]);
    stream.losers[i] = std::max(won[2 * i], won[2 * i + 1]);
  }
  stream.winner = k == 0 ? kRunDone : won[1];
  stream.skipped = false;
}

// The least entry of the runs being merged, or nullptr. After a skip the
// winner's run moves on and its new key plays the matches on its way to
// the root: one comparison per level.
const IndexEntry* MergeTop(EntryStream& stream) {
  if (stream.skipped && stream.winner != kRunDone) {
    stream.skipped = false;
    std::size_t run = static_cast<std::uint32_t>(stream.winner);
    EntryRun& top = stream.runs[run];
    std::uint64_t key = ++top.pos < top.buffer.size() || FillRun(stream, top)
                            ? RunKey(stream, run)
                            : kRunDone;
    for (std::size_t i = (stream.runs.size() + run) / 2; i >= 1; i /= 2) {
      if (stream.losers[i] < key) std::swap(stream.losers[i], key);
    }
    stream.winner = key;
  }
  if (stream.winner == kRunDone) return nullptr;
  const EntryRun& top = stream.runs[static_cast<std::uint32_t>(stream.winner)];
  return &top.buffer[top.pos];
}

// Appends `count` entries to the scratch file.
void WriteScratch(EntryStream& stream, const IndexEntry* entries,
                  std::size_t count) {
  int err =
      common::WriteAt(stream.scratch, stream.scratch_end * sizeof(IndexEntry),
                      entries, count * sizeof(IndexEntry));
  if (err != 0) throw ScratchFailure(err);
  stream.scratch_end += count;
}

// Merges every `fan_in` runs into one, appended to the scratch file.
std::vector<EntryRun> MergeGroups(EntryStream& stream,
                                  const std::vector<EntryRun>& runs) {
  std::vector<EntryRun> merged;
  std::vector<IndexEntry> gathered;
  gathered.reserve(BufferEntries(stream));
  for (std::size_t g = 0; g < runs.size(); g += stream.fan_in) {
    std::size_t end = std::min(runs.size(), g + stream.fan_in);
    StartMerge(stream,
               std::vector<EntryRun>(runs.begin() + static_cast<long>(g),
                                     runs.begin() + static_cast<long>(end)));
    EntryRun result;
    result.next = stream.scratch_end;
    while (const IndexEntry* e = MergeTop(stream)) {
      gathered.push_back(*e);
      stream.skipped = true;
      if (gathered.size() == gathered.capacity()) {
        WriteScratch(stream, gathered.data(), gathered.size());
        result.left += gathered.size();
        gathered.clear();
      }
    }
    WriteScratch(stream, gathered.data(), gathered.size());
    result.left += gathered.size();
    gathered.clear();
    merged.push_back(std::move(result));
  }
  ++stream.merges;
  return merged;
}

// Sorts the entries given since the last run and writes them to the
// scratch file as a run.
void WriteRun(EntryStream& stream) {
  if (stream.scratch.fd < 0) {
    int err = common::OpenScratchFile(stream.scratch);
    if (err != 0) throw ScratchFailure(err);
  }
  SortByOffset(stream.window.data(), stream.window.size(), stream.spare);
  EntryRun run;
  run.next = stream.scratch_end;
  run.left = stream.window.size();
  stream.written_runs.push_back(std::move(run));
  WriteScratch(stream, stream.window.data(), stream.window.size());
  stream.window.clear();
}

// Ends the giving: sorts the entries in memory when they all fit, else
// writes the last run and merges the runs down to `fan_in` at most.
void FinishEntries(EntryStream& stream) {
  stream.loaded = true;
  if (stream.scratch.fd < 0) {
    SortByOffset(stream.window.data(), stream.window.size(), stream.spare);
    std::vector<IndexEntry>().swap(stream.spare);
    return;
  }
  if (!stream.window.empty()) WriteRun(stream);
  std::vector<IndexEntry>().swap(
      stream.window);  // the merge has its own buffers
  std::vector<IndexEntry>().swap(stream.spare);
  std::vector<EntryRun> runs = std::move(stream.written_runs);
  stream.written_runs.clear();
  while (runs.size() > stream.fan_in) runs = MergeGroups(stream, runs);
  StartMerge(stream, std::move(runs));
}

}  // namespace

void StartEntryStream(EntryStream& stream) {
  if (stream.capacity == 0) stream.capacity = 1;
  if (stream.fan_in < 2) stream.fan_in = 2;
  if (stream.fan_in > (1 << 20))
    stream.fan_in = 1 << 20;  // a run is 32 bits of a key
  EndEntryStream(stream);
  stream.passes = 0;
  stream.merges = 0;
}

void AddEntries(EntryStream& stream, const IndexEntry* entries,
                std::size_t count) {
  std::vector<IndexEntry>& window = stream.window;
  while (count > 0) {
    if (window.size() == stream.capacity) WriteRun(stream);
    std::size_t n = std::min(count, stream.capacity - window.size());
    if (window.capacity() < window.size() + n) {
      window.reserve(std::min(stream.capacity,
                              std::max(2 * window.size(), window.size() + n)));
    }
    window.insert(window.end(), entries, entries + n);
    entries += n;
    count -= n;
  }
}

void LoadEntryStream(IndexFile& index, EntryStream& stream) {
  ++stream.passes;
  std::vector<IndexEntry> chunk(8192);
  for (std::uint64_t at = 0; at < index.entry_count;) {
    std::size_t n = ReadIndexEntries(index, at, chunk.data(), chunk.size());
    AddEntries(stream, chunk.data(), n);
    at += n;
  }
}

const IndexEntry* PeekEntry(EntryStream& stream) {
  if (!stream.loaded) FinishEntries(stream);
  if (stream.scratch.fd >= 0) return MergeTop(stream);
  return stream.next < stream.window.size() ? &stream.window[stream.next]
                                            : nullptr;
}

void SkipEntry(EntryStream& stream) {
  if (stream.scratch.fd >= 0) {
    stream.skipped = true;
  } else {
    ++stream.next;
  }
}

void EndEntryStream(EntryStream& stream) {
  common::ClosePositionedFile(stream.scratch);
  stream.loaded = false;
  std::vector<IndexEntry>().swap(stream.window);
  std::vector<IndexEntry>().swap(stream.spare);
  stream.written_runs.clear();
  stream.next = 0;
  stream.scratch_end = 0;
  stream.runs.clear();
  stream.losers.clear();
  stream.winner = kRunDone;
  stream.skipped = false;
}

}  // namespace dbfind
