// The TIFF header and directory chain: both byte orders, every field type,
// damaged and hostile files on RAM and disk streams, directory cycles and
// memory failures.

#include "persist/tiff.h"

#include "persist/leak_check.h"
#include "persist/temp_dir.h"
#include "persist/tiff_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace {

using test::Bytes;
using test::TempDir;
using test::TiffField;
using test::TiffWriter;

// A stream over the bytes: a RAM file, or a disk file in the test's directory.
class Input {
public:
  // Uses EXPECT because gtest's ASSERT macros return from the function, which a constructor does
  // not allow. Every disk input is written to the same name, so two of them must not be in use at
  // once.
  Input(const Bytes &bytes, bool disk, const TempDir &dir) {
    if (disk) {
      std::string p = dir.write("input.tif", bytes);
      EXPECT_EQ(streamOpen(&stream, p.c_str(), 0), 0);
    } else {
      ram_ = ramFileNew(0);
      EXPECT_EQ(ramFileWrite(ram_, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
      EXPECT_EQ(streamOpen(&stream, ramFileName(ram_), 0), 0);
    }
  }
  ~Input() {
    streamClose(&stream);
    ramFileFree(ram_);
  }
  Stream stream{};

private:
  RamFile *ram_ = nullptr;
};

struct Read {
  // 0 when the whole chain was read, 5 for a short or damaged file, 8 when memory ran out, or
  // kTiffNotTiff.
  int16_t result;
  std::vector<TiffEntry> entries;
};

// Disk inputs are written into one directory for the whole test program.
const TempDir &inputDir() {
  // Created on the first call and removed at program exit. RAM inputs call this too, since the
  // directory is passed to Input either way.
  static TempDir dir;
  return dir;
}

// Runs one complete read on a fresh reader and copies the entries out, because the table goes away
// with the reader. The entries are copied after a failed read as well.
Read readDirectories(const Bytes &bytes, bool disk = false) {
  Input in(bytes, disk, inputDir());
  TiffReader *reader = tiffReaderNew(&in.stream);
  Read read{tiffReadDirectory(reader), {}};
  // An empty table may have no record 0, so the pointer is checked before the records are copied
  // as one contiguous run.
  auto *e = static_cast<TiffEntry *>(VarTableGet(reader->entries, 0));
  if (e) read.entries.assign(e, e + VarTableCount(reader->entries));
  // The reader's flag must agree with the result on every path, so each test that comes through
  // here checks it too.
  EXPECT_EQ(reader->directoryRead, read.result == 0 ? 1 : 0);
  tiffReaderFree(reader);
  return read;
}

// Keeps the order of the table, so comparing with a list of tags also checks the sorting.
std::vector<uint16_t> tagsOf(const std::vector<TiffEntry> &entries) {
  std::vector<uint16_t> tags;
  for (const TiffEntry &e : entries) tags.push_back(e.tag);
  return tags;
}

// The value field holds four bytes, so i is 0 or 1. The copy avoids reading a 16-bit number
// through a byte pointer.
uint16_t shortAt(const TiffEntry &e, int i) {
  uint16_t v;
  std::memcpy(&v, e.value + 2 * i, 2);
  return v;
}

class TiffDirectory : public LeakCheck {};

TEST_F(TiffDirectory, BothByteOrdersGiveHostOrderValues) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    TiffWriter w(big);
    // A RATIONAL is two LONGs, 8 bytes, so it cannot fit the four-byte value field and is stored
    // out of line.
    Bytes rational = w.longs({72, 1});
    Bytes dbl = {1, 2, 3, 4, 5, 6, 7, 8};
    // The fields are given out of tag order, 271 before 256, while the reader must hand them back
    // sorted. They cover values in the field, values behind an offset, and types the reader leaves
    // unconverted.
    Bytes file = w.file({{
        {271, 2, 6, {'m', 'a', 'k', 'e', 'r', 0}}, // ASCII, out of line
        {256, 3, 1, w.shorts({640})},
        {258, 3, 3, w.shorts({8, 8, 8})}, // SHORT, out of line
        {257, 4, 1, w.longs({480})},
        {270, 2, 3, {'a', 'b', 0}},    // ASCII in the value field, never converted
        {259, 3, 2, w.shorts({1, 2})}, // two SHORTs in the value field
        {282, 5, 1, rational},
        {1000, 7, 4, {9, 8, 7, 6}}, // UNDEFINED: kept as the file holds it
        {1001, 12, 1, dbl},         // DOUBLE: its offset unconverted
        {65535, 0xFFFF, 1, {1, 2, 3, 4}},
        {262, 1, 1, {5}},
    }});
    Read r = readDirectories(file);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(tagsOf(r.entries),
              (std::vector<uint16_t>{256, 257, 258, 259, 262, 270, 271, 282, 1000, 1001, 65535}));
    // find returns a reference, so a missing tag needs an object that outlives the call.
    static const TiffEntry kNone{};
    auto find = [&](uint16_t tag) -> const TiffEntry & {
      for (const TiffEntry &e : r.entries)
        if (e.tag == tag) return e;
      ADD_FAILURE() << "no tag " << tag;
      return kNone;
    };
    EXPECT_EQ(shortAt(find(256), 0), 640);
    EXPECT_EQ(tiffEntryValue(&find(257)), 480u);
    // Three SHORTs take 6 bytes, so the field holds an offset. Only the offset is in host order;
    // the data it leads to is still in the file's order, hence the comparison with w.shorts.
    uint32_t shortsAt = tiffEntryValue(&find(258));
    EXPECT_EQ(Bytes(file.begin() + shortsAt, file.begin() + shortsAt + 6), w.shorts({8, 8, 8}));
    // Each SHORT must be swapped on its own. Reversing the field as one 32-bit number would turn
    // 1, 2 into 2, 1.
    EXPECT_EQ(shortAt(find(259), 0), 1);
    EXPECT_EQ(shortAt(find(259), 1), 2);
    EXPECT_EQ(std::memcmp(find(270).value, "ab", 3), 0);
    EXPECT_EQ(find(262).value[0], 5);
    uint32_t makerAt = tiffEntryValue(&find(271));
    EXPECT_EQ(std::memcmp(file.data() + makerAt, "maker", 6), 0);
    EXPECT_EQ(find(271).count, 6u);
    EXPECT_EQ(find(271).type, 2);
    uint32_t rationalAt = tiffEntryValue(&find(282));
    EXPECT_EQ(Bytes(file.begin() + rationalAt, file.begin() + rationalAt + 8), rational);
    const unsigned char undefined[] = {9, 8, 7, 6};
    EXPECT_EQ(std::memcmp(find(1000).value, undefined, 4), 0);
    // The writer places the DOUBLE right after the 8 bytes of the RATIONAL, so its offset is 8
    // higher. w.longs gives that offset in file order, which is how an unconverted field must
    // look.
    Bytes doubleOffset = w.longs({tiffEntryValue(&find(282)) + 8});
    EXPECT_EQ(std::memcmp(find(1001).value, doubleOffset.data(), 4), 0);
    EXPECT_EQ(find(65535).type, 0xFFFF);
  }
}

TEST_F(TiffDirectory, HeaderFieldsAndFindTag) {
  TiffWriter w(true);
  Bytes file = w.file({{{300, 3, 1, w.shorts({1})}}, {{49152, 1, 8, Bytes(8, 7)}}});
  Input in(file, false, inputDir());
  TiffReader *reader = tiffReaderNew(&in.stream);
  ASSERT_EQ(tiffReadDirectory(reader), 0);
  // The file is big-endian and the host little-endian, so values need swapping.
  EXPECT_EQ(reader->swap, 1);
  EXPECT_EQ(reader->byteOrderMark, 19789);
  EXPECT_EQ(reader->magic, 42);
  // The writer puts out-of-line data ahead of the directories: 8 header bytes and the 8 data bytes
  // of tag 49152 put the first directory at 16 and the data at 8.
  EXPECT_EQ(reader->firstDirectory, 8 + 8); // after the header and the tag's data
  const TiffEntry *tag = tiffFindTag(reader, kTextureTag);
  ASSERT_NE(tag, nullptr); // in the second directory
  EXPECT_EQ(tag->count, 8u);
  EXPECT_EQ(tiffEntryValue(tag), 8u);
  EXPECT_NE(tiffFindTag(reader, 300), nullptr);
  EXPECT_EQ(tiffFindTag(reader, 301), nullptr);
  EXPECT_EQ(tiffFindTag(reader, 0), nullptr);
  tiffReaderFree(reader);
}

TEST_F(TiffDirectory, SameTagInSeveralDirectories) {
  TiffWriter w(false);
  Bytes file = w.file({{{5, 3, 1, w.shorts({1})}, {9, 3, 1, w.shorts({1})}},
                       {{5, 3, 1, w.shorts({2})}},
                       {{1, 3, 1, w.shorts({3})}, {5, 3, 1, w.shorts({3})}}});
  // Entries of all directories go into one table sorted by tag. The chain gives 5, 9, then 5, then
  // 1, 5; the three entries with tag 5 are all kept.
  Read r = readDirectories(file);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(tagsOf(r.entries), (std::vector<uint16_t>{1, 5, 5, 5, 9}));
}

TEST_F(TiffDirectory, NotATiffFile) {
  TiffWriter le(false), be(true);
  // Valid except for the magic number, 43 in place of 42.
  Bytes magic43 = le.file({{{1, 3, 1, le.shorts({1})}}}, 0, 43);
  Bytes bigMagicLittleMark = be.file({{{1, 3, 1, be.shorts({1})}}});
  bigMagicLittleMark[0] = bigMagicLittleMark[1] = 'I'; // 42 now reads as 10752
  Bytes otherMark = le.file({{{1, 3, 1, le.shorts({1})}}});
  // Gives the mark "IM", which is neither byte order.
  otherMark[1] = 'M';
  for (const Bytes &file : {magic43, bigMagicLittleMark, otherMark})
    EXPECT_EQ(readDirectories(file).result, kTiffNotTiff);
}

TEST_F(TiffDirectory, EveryCutOfAFileIsAShortRead) {
  for (bool big : {false, true}) {
    TiffWriter w(big);
    Bytes file = w.file(
        {{{256, 3, 1, w.shorts({1})}, {49152, 1, 12, Bytes(12, 1)}}, {{257, 4, 1, w.longs({2})}}});
    // The whole file must read well first, so that each failure below comes from the cut alone.
    ASSERT_EQ(readDirectories(file).result, 0);
    // The file ends with the last directory's next offset, so even a cut of one byte removes
    // something the reader needs. The lengths start at 0, an empty file.
    for (size_t n = 0; n < file.size(); ++n) {
      Bytes cut(file.begin(), file.begin() + static_cast<long>(n));
      for (bool disk : {false, true})
        EXPECT_EQ(readDirectories(cut, disk).result, 5) << n << (disk ? " disk" : " RAM");
    }
  }
}

TEST_F(TiffDirectory, CountsAndOffsetsPastTheFileEndTheRead) {
  TiffWriter w(false);
  Bytes good = w.file({{{256, 3, 1, w.shorts({1})}}});
  // The one SHORT sits in its value field, so no data comes between the 8-byte header and the
  // directory, and the entry count is at 8. The file is 8 + 2 + 12 + 4 = 26 bytes long.
  const size_t countAt = 8;
  struct Case {
    const char *what;
    Bytes file;
  };
  Bytes hugeCount = good;
  hugeCount[countAt] = hugeCount[countAt + 1] = 0xFF; // 65535 entries
  Bytes firstPast = good;
  w.set(firstPast, 4, static_cast<uint32_t>(good.size() + 100));
  Bytes firstFar = good;
  // As a signed 32-bit number this offset would be negative, so it also catches a reader that
  // compares it as signed.
  w.set(firstFar, 4, 0xFFFFFFF0u);
  Bytes nextPast = good;
  // The last four bytes are the next offset. Here it becomes 27, one past the end; in the next
  // case it is 26, exactly the end, where no entry count can follow.
  w.set(nextPast, good.size() - 4, static_cast<uint32_t>(good.size() + 1));
  Bytes nextAtEnd = good;
  w.set(nextAtEnd, good.size() - 4, static_cast<uint32_t>(good.size()));
  for (const Case &c :
       {Case{"huge count", hugeCount}, Case{"first past", firstPast}, Case{"first far", firstFar},
        Case{"next past", nextPast}, Case{"next at end", nextAtEnd}}) {
    for (bool disk : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (disk ? " disk" : " RAM"));
      EXPECT_EQ(readDirectories(c.file, disk).result, 5);
    }
  }
  // A count that cannot fit is refused before the table grows for it.
  Input in(hugeCount, false, inputDir());
  TiffReader *reader = tiffReaderNew(&in.stream);
  EXPECT_EQ(tiffReadDirectory(reader), 5);
  // 65535 entries would need 786420 bytes. The capacity still at its initial 32 shows that the
  // table was not enlarged for them.
  EXPECT_EQ(reader->entries->capacity, 32u);
  EXPECT_EQ(VarTableCount(reader->entries), 0u);
  tiffReaderFree(reader);
}

// Links the last directory back to directory `to` of the file.
Bytes withCycle(const TiffWriter &w, const std::vector<std::vector<TiffField>> &dirs, int to) {
  // dirs must not be empty and `to` must be an index into it. The offsets are decoded as
  // little-endian, so w must be a little-endian writer.
  Bytes file = w.file(dirs);
  // Walk the chain to find each directory's offset and the last link.
  std::vector<uint32_t> offsets;
  uint32_t at = file[4] | file[5] << 8 | file[6] << 16 | static_cast<uint32_t>(file[7]) << 24;
  size_t link = 0;
  for (size_t d = 0; d < dirs.size(); ++d) {
    offsets.push_back(at);
    // A directory is a 2-byte count, 12 bytes for each entry and a 4-byte next offset. After the
    // last pass link is where the final directory keeps that offset, normally the end of the
    // chain.
    link = at + 2 + 12 * dirs[d].size();
    at = file[link] | file[link + 1] << 8 | file[link + 2] << 16 |
         static_cast<uint32_t>(file[link + 3]) << 24;
  }
  w.set(file, link, offsets[static_cast<size_t>(to)]);
  return file;
}

TEST_F(TiffDirectory, AChainBackToADirectoryAlreadyReadStopsThere) {
  TiffWriter w(false);
  std::vector<TiffField> a = {{10, 3, 1, w.shorts({1})}};
  std::vector<TiffField> b = {{20, 3, 1, w.shorts({2})}, {21, 3, 1, w.shorts({2})}};
  std::vector<TiffField> c = {{30, 3, 1, w.shorts({3})}};
  std::vector<TiffField> d = {{40, 3, 1, w.shorts({4})}};
  // The cases cover a directory linked to itself, alone or at the end of a chain, and loops back
  // to the first, second and third directory. A loop is no error: the result is 0 and each
  // directory's tags appear once, so {a, b} back to 0 gives 10, 20, 21.
  struct Case {
    std::vector<std::vector<TiffField>> dirs;
    int to;
    std::vector<uint16_t> tags;
  } cases[] = {
      {{a}, 0, {10}},
      {{a, b}, 0, {10, 20, 21}},
      {{a, b, c}, 1, {10, 20, 21, 30}},
      {{a, b, c, d}, 3, {10, 20, 21, 30, 40}},
      {{a, b, c, d}, 2, {10, 20, 21, 30, 40}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(::testing::Message() << k.dirs.size() << " directories back to " << k.to);
    Read r = readDirectories(withCycle(w, k.dirs, k.to));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(tagsOf(r.entries), k.tags);
  }
}

TEST_F(TiffDirectory, LongChainsAreReadWhole) {
  // 20000 empty directories, then one with the tag.
  TiffWriter w(true);
  // An empty directory takes 6 bytes, so these add up to 120000. Guarding against cycles must not
  // turn into a limit on the length of an honest chain.
  std::vector<std::vector<TiffField>> dirs(20000);
  dirs.push_back({{kTextureTag, 1, 4, {1, 2, 3, 4}}});
  Read r = readDirectories(w.file(dirs));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(tagsOf(r.entries), std::vector<uint16_t>{kTextureTag});
}

TEST_F(TiffDirectory, OverlappingDirectoriesThatHoldMoreThanTheFileAreDamaged) {
  // The first directory's next offset points two bytes into itself, where its
  // first entry's tag reads as a count of as many entries again.
  TiffWriter w(false);
  // n serves as both the number of entries and the first entry's tag, so the two overlapping
  // directories claim 20 entries each.
  const uint16_t n = 20;
  std::vector<TiffField> entries;
  entries.push_back({n, 3, 1, w.shorts({1})});
  for (uint16_t i = 1; i < n; ++i) entries.push_back({static_cast<uint16_t>(100 + i), 3, 1, {}});
  Bytes file = w.file({entries});
  // The first directory starts at 8 and its next offset is at 250. Set to 10, it leads to a
  // directory whose count is the tag 20 and whose entries run from 12 to 252.
  w.set(file, 8 + 2 + 12 * n, 8 + 2);
  // With the file at 256 bytes the inner directory ends exactly at the end and its next offset
  // reads 0. Each directory fits by itself, but 40 entries of 12 bytes make 480, more than the
  // file holds, and that total is what gets it refused.
  file.resize(file.size() + 2, 0); // room for the inner directory's next offset
  EXPECT_EQ(readDirectories(file).result, 5);
}

TEST_F(TiffDirectory, OutOfMemory) {
  // Makes the pool allocate its chunk now, so that it does not count among the allocations failed
  // below.
  FreePtr(QX_ALLOC_PTR(1)); // the pool's first chunk
  Stream s{};
  // Either of the first two allocations may fail and the answer must be null. The stream is never
  // opened.
  for (int n = 1; n <= 2; ++n) {
    memFailAfter(n);
    EXPECT_EQ(tiffReaderNew(&s), nullptr) << n;
  }
  memFailAfter(0);
  // 40 entries outgrow the table's first 32 records.
  TiffWriter w(false);
  std::vector<TiffField> entries;
  for (uint16_t i = 0; i < 40; ++i) entries.push_back({i, 3, 1, w.shorts({i})});
  Input in(w.file({entries}), false, inputDir());
  TiffReader *reader = tiffReaderNew(&in.stream);
  // Set only after the reader exists, so the allocation that fails is the table's growth during
  // the read.
  memFailAfter(1);
  EXPECT_EQ(tiffReadDirectory(reader), 8);
  memFailAfter(0);
  EXPECT_EQ(reader->directoryRead, 0);
  // The failed read has moved the stream, so it goes back to the header before the retry.
  ASSERT_EQ(streamSeek(&in.stream, 0, 0), 0);
  EXPECT_EQ(tiffReadDirectory(reader), 0); // a second read starts afresh
  // Exactly 40, so nothing from the failed read is left in the table.
  EXPECT_EQ(VarTableCount(reader->entries), 40u);
  tiffReaderFree(reader);
}

TEST(TiffTypeSize, KnownTypesOnly) {
  // Indexed by type: 1 to 5 are BYTE, ASCII, SHORT, LONG and RATIONAL. The others answer 0,
  // UNDEFINED (7) and DOUBLE (12) among them, the two types whose fields the first test expects
  // unconverted.
  const int16_t sizes[] = {0, 1, 1, 2, 4, 8, 0, 0, 0, 0, 0, 0, 0};
  for (uint16_t type = 0; type < 13; ++type) EXPECT_EQ(tiffTypeSize(type), sizes[type]) << type;
  EXPECT_EQ(tiffTypeSize(0xFFFF), 0);
}

} // namespace
} // namespace qx
