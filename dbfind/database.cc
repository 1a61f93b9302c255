#include "dbfind/database.h"

#include <cerrno>
#include <cstring>

#include "common/files.h"
#include "common/signals.h"

namespace dbfind {

namespace {

void OpenOne(const std::string& name, common::PositionedFile& file,
             std::uint64_t& size) {
  int err = common::OpenPositionedFile(name, file);
  if (err != 0) throw FindFailure(name, common::ErrorText(err));
  size = file.size;
}

// Maps the first `size` bytes of a file of the database, unless already
// mapped or larger than kWholeFileLimit. Mapped, not read: a read of the
// whole file into memory took six times as long as mapping it (each page
// of the copy is a page fault of its own), for lookups that touch only
// the pages of their entries and records. What a read would report, a
// file cut shorter or a failing disk, comes as SIGBUS from a mapping, and
// ends the run with the message of a file that became shorter.
void MapWhole(const std::string& name, const common::PositionedFile& file,
              std::uint64_t size, common::MappedFile& whole) {
  if (whole.mapped || size > kWholeFileLimit) return;
  std::size_t bytes = static_cast<std::size_t>(size);
  // Not mapped (a file system that cannot map files): read as before.
  if (common::MapFile(file, bytes, whole) != 0) return;
  if (whole.bytes != nullptr) {
    common::EndRunOnFaultIn(
        whole.bytes, bytes,
        FindMessageLine(name,
                        "the file became shorter while it was read, or could "
                        "not be read"),
        kExitTrouble);
  }
}

// Makes the window room for `count` bytes after the read-ahead, keeping
// its bytes. A lookup's records are short: its window starts at a page,
// which the heap has at hand, and grows to the longest record's room only
// for a record that needs it (66 KB made at once took a heap extension
// and two pages touched for the first time).
void GrowWindow(DataFile& data, std::size_t count) {
  constexpr std::size_t kFirstWindow = 4096;
  std::size_t size = kMaxRecordLength + data.read_ahead;
  if (data.window_size == 0 && count + data.read_ahead <= kFirstWindow) {
    size = kFirstWindow;
  }
  std::unique_ptr<std::uint8_t[]> window(new std::uint8_t[size]);
  if (data.window_length != 0) {
    std::memcpy(window.get(), data.window.get(), data.window_length);
  }
  data.window = std::move(window);
  data.window_size = size;
}

void UnmapWhole(common::MappedFile& whole) {
  if (whole.bytes != nullptr) common::StopWatchingFaultsIn(whole.bytes);
  common::UnmapFile(whole);
}

}  // namespace

std::string BaseNameOf(const std::string& name, ExtensionCase& extensions) {
  static const char* const kExtensions[] = {".DBL", ".DBS", ".IDX",
                                            ".dbl", ".dbs", ".idx"};
  extensions = ExtensionCase::kAsFound;
  for (const char* extension : kExtensions) {
    std::size_t n = std::strlen(extension);
    // Something must be left of the last path element ("dir/.DBS" is not
    // the database "dir/").
    if (name.size() > n && name.compare(name.size() - n, n, extension) == 0 &&
        name[name.size() - n - 1] != '/') {
      extensions = extension[1] == 'D' || extension[1] == 'I'
                       ? ExtensionCase::kUpper
                       : ExtensionCase::kLower;
      return name.substr(0, name.size() - n);
    }
  }
  return name;
}

std::string IndexFileNameFor(const std::string& base,
                             ExtensionCase extensions) {
  return base + (extensions == ExtensionCase::kLower ? ".idx" : ".IDX");
}

std::string DataFileNameFor(const std::string& base, ExtensionCase extensions) {
  return base + (extensions == ExtensionCase::kLower ? ".dbs" : ".DBS");
}

bool IndexWaitsForRename(const std::string& base, ExtensionCase extensions) {
  return common::NameIsRegularFile(IndexFileNameFor(base, extensions) +
                                   kWaitingSuffix) &&
         !common::NameExists(DataFileNameFor(base, extensions) +
                             kWaitingSuffix);
}

namespace {

// Whether the index of `base` is there in the case of `extensions`, under
// its own name or waiting for its rename.
bool IndexThere(const std::string& base, ExtensionCase extensions) {
  return common::NameExists(IndexFileNameFor(base, extensions)) ||
         IndexWaitsForRename(base, extensions);
}

// `extensions`, kAsFound settled: upper case unless only the lower-case
// index is there.
ExtensionCase SettledCase(const std::string& base, ExtensionCase extensions) {
  if (extensions != ExtensionCase::kAsFound) return extensions;
  return !IndexThere(base, ExtensionCase::kUpper) &&
                 IndexThere(base, ExtensionCase::kLower)
             ? ExtensionCase::kLower
             : ExtensionCase::kUpper;
}

}  // namespace

void OpenDatabase(Output& out, const std::string& base, Database& db,
                  ExtensionCase extensions) {
  extensions = SettledCase(base, extensions);
  db.index.name = IndexFileNameFor(base, extensions);
  db.data.name = DataFileNameFor(base, extensions);
  // An index that waits is opened at once: ENOENT means that a dbcomp run
  // has just renamed it into place.
  int waiting_err = ENOENT;
  if (IndexWaitsForRename(base, extensions)) {
    std::string waiting = db.index.name + kWaitingSuffix;
    waiting_err = common::OpenPositionedFile(waiting, db.index.file);
    if (waiting_err != 0 && waiting_err != ENOENT) {
      throw FindFailure(waiting, common::ErrorText(waiting_err));
    }
    if (waiting_err == 0) {
      db.index.name = waiting;
      db.index.size = db.index.file.size;
      Warn(out, waiting,
           "the new index of a dbcomp run stopped before its last rename, "
           "read with " +
               db.data.name + "; run dbcomp " + base +
               " to finish the replacement");
    }
  }
  if (waiting_err != 0) {
    OpenOne(db.index.name, db.index.file, db.index.size);
  }
  OpenOne(db.data.name, db.data.file, db.data.size);
  db.index.entry_count = db.index.size / kIndexEntrySize;
  // Nothing of a file opened before may be served from the window or the
  // search tree.
  db.data.window_offset = 0;
  db.data.window_length = 0;
  db.index.tree_known = 0;
  UnmapWhole(db.index.whole);
  UnmapWhole(db.data.whole);
}

void CloseDatabase(Database& db) {
  UnmapWhole(db.index.whole);
  UnmapWhole(db.data.whole);
  common::ClosePositionedFile(db.index.file);
  common::ClosePositionedFile(db.data.file);
}

bool IndexOlderThanData(const Database& db) {
  return db.index.file.modified_ns < db.data.file.modified_ns;
}

std::string IndexOlderText(const Database& db) {
  return "modified before " + db.data.name +
         ": the index may be left from an earlier data file (compile the "
         "source again)";
}

void WarnIfIndexOlder(Output& out, const Database& db) {
  if (IndexOlderThanData(db)) {
    Warn(out, db.index.name,
         IndexOlderText(db) +
             "; what it finds may be wrong (dbfind --check "
             "tells more)");
  }
}

void RefuseUnevenIndex(const IndexFile& index) {
  if (index.size % kIndexEntrySize != 0) {
    throw FindFailure(
        index.name, "size " + std::to_string(index.size) +
                        " is not a multiple of 8 (dbfind --check tells more)");
  }
}

IndexEntry DecodeIndexEntry(const std::uint8_t* bytes, std::uint64_t number) {
  IndexEntry entry{};
  entry.number = number;
  format::IndexRecord record = format::DecodeIndexRecord(bytes);
  entry.key_hash = record.key_hash;
  entry.key_offset = record.key_offset;
  return entry;
}

IndexEntry ReadIndexEntry(IndexFile& index, std::uint64_t number) {
  IndexEntry entry{};
  ReadIndexEntries(index, number, &entry, 1);
  return entry;
}

void MapDatabaseWhole(Database& db) {
  MapWhole(db.index.name, db.index.file, db.index.entry_count * kIndexEntrySize,
           db.index.whole);
  MapWhole(db.data.name, db.data.file, db.data.size, db.data.whole);
}

std::size_t ReadIndexEntries(IndexFile& index, std::uint64_t first,
                             IndexEntry* entries, std::size_t count) {
  if (index.whole.mapped) {
    if (first >= index.entry_count) return 0;
    std::uint64_t left = index.entry_count - first;
    std::size_t n = count < left ? count : static_cast<std::size_t>(left);
    const std::uint8_t* bytes = index.whole.bytes + first * kIndexEntrySize;
    for (std::size_t i = 0; i < n; ++i) {
      entries[i] = DecodeIndexEntry(bytes + i * kIndexEntrySize, first + i);
    }
    return n;
  }
  // The entries' bytes are read into the back half of the room they are
  // decoded into, and decoded from the front: entry i of a piece of n
  // takes bytes [16i, 16i + 16), where only the bytes of entries up to i
  // lay (entry j's start at 8n + 8j), and entry i's are taken first. No
  // buffer of its own: 64 KiB of stack put a lookup's reads on pages of
  // their own, far below the search's.
  static_assert(sizeof(IndexEntry) == 2 * kIndexEntrySize);
  constexpr std::size_t kChunk = 8192;
  std::size_t total = 0;
  while (total < count && first + total < index.entry_count) {
    std::uint64_t left = index.entry_count - (first + total);
    std::size_t want = count - total;
    if (want > kChunk) want = kChunk;
    if (want > left) want = static_cast<std::size_t>(left);
    std::uint64_t at = (first + total) * kIndexEntrySize;
    IndexEntry* piece = entries + total;
    std::uint8_t* bytes =
        reinterpret_cast<std::uint8_t*>(piece) + want * kIndexEntrySize;
    std::size_t done = 0;
    int err =
        common::ReadAt(index.file, at, bytes, want * kIndexEntrySize, done);
    ++index.reads;
    index.bytes_read += done;
    if (err != 0) throw FindFailure(index.name, common::ErrorText(err));
    if (done < want * kIndexEntrySize) {
      throw FindFailure(index.name,
                        "the file became shorter while it was read");
    }
    for (std::size_t i = 0; i < want; ++i) {
      IndexEntry entry =
          DecodeIndexEntry(bytes + i * kIndexEntrySize, first + total + i);
      piece[i] = entry;
    }
    total += want;
  }
  return total;
}

const std::uint8_t* ReadDataBytes(DataFile& data, std::uint64_t offset,
                                  std::size_t count) {
  if (data.whole.mapped) return data.whole.bytes + offset;
  if (data.window_size < count + data.read_ahead) GrowWindow(data, count);
  std::uint8_t* window = data.window.get();
  std::uint64_t end = data.window_offset + data.window_length;
  if (offset >= data.window_offset && offset + count <= end) {
    return window + (offset - data.window_offset);
  }
  std::size_t kept = 0;
  if (offset >= data.window_offset && offset < end) {
    kept = static_cast<std::size_t>(end - offset);
    std::memmove(window, window + (offset - data.window_offset), kept);
  }
  data.window_offset = offset;
  data.window_length = kept;
  std::size_t want = count > data.read_ahead ? count : data.read_ahead;
  if (want > data.window_size) want = data.window_size;
  if (want > data.size - offset)
    want = static_cast<std::size_t>(data.size - offset);
  std::size_t done = 0;
  int err = common::ReadAt(data.file, offset + kept, window + kept, want - kept,
                           done);
  ++data.reads;
  data.bytes_read += done;
  if (err != 0) throw FindFailure(data.name, common::ErrorText(err));
  data.window_length = kept + done;
  if (data.window_length < count) {
    throw FindFailure(data.name, "the file became shorter while it was read");
  }
  return window;
}

}  // namespace dbfind
