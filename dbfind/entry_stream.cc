#include "dbfind/entry_stream.h"

#include <algorithm>

namespace {

bool Before(const IndexEntry& a, const IndexEntry& b) {
  return a.key_offset != b.key_offset ? a.key_offset < b.key_offset
                                      : a.number < b.number;
}

// Keeps the `capacity` first entries of the window; the entry after them
// becomes the bound that later entries must stay below.
void TrimWindow(EntryStream& stream, bool& bounded, IndexEntry& bound) {
  std::vector<IndexEntry>& w = stream.window;
  std::nth_element(w.begin(), w.begin() + stream.capacity, w.end(), Before);
  bound = w[stream.capacity];
  bounded = true;
  w.resize(stream.capacity);
}

// Fills the window with the entries that come after `last`, up to the
// capacity, in one pass over the index.
void LoadWindow(Output& out, IndexFile& index, EntryStream& stream) {
  std::vector<IndexEntry>& w = stream.window;
  w.clear();
  stream.next = 0;
  bool bounded = false;
  IndexEntry bound{};
  IndexEntry chunk[1024];
  for (std::uint64_t at = 0; at < index.entry_count;) {
    std::size_t n = ReadIndexEntries(out, index, at, chunk, 1024);
    at += n;
    for (std::size_t i = 0; i < n; ++i) {
      const IndexEntry& e = chunk[i];
      if (stream.started && !Before(stream.last, e)) continue;
      if (bounded && !Before(e, bound)) continue;
      w.push_back(e);
      if (w.size() >= 2 * stream.capacity) TrimWindow(stream, bounded, bound);
    }
  }
  if (w.size() > stream.capacity) TrimWindow(stream, bounded, bound);
  std::sort(w.begin(), w.end(), Before);
  stream.more = bounded;
  if (!w.empty()) {
    stream.last = w.back();
    stream.started = true;
  }
  ++stream.passes;
}

}  // namespace

void StartEntryStream(EntryStream& stream) {
  if (stream.capacity == 0) stream.capacity = 1;
  stream.window.clear();
  stream.next = 0;
  stream.more = true;
  stream.started = false;
  stream.passes = 0;
}

const IndexEntry* PeekEntry(Output& out, IndexFile& index,
                            EntryStream& stream) {
  if (stream.next == stream.window.size()) {
    if (!stream.more) return nullptr;
    LoadWindow(out, index, stream);
    if (stream.window.empty()) return nullptr;
  }
  return &stream.window[stream.next];
}

void SkipEntry(EntryStream& stream) { ++stream.next; }
