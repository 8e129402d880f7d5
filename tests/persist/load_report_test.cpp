// QXE_LoadTextureEx: the report for a table of whole and damaged files (cut
// short, wrong magic, revision or check value, hostile table counts, TIFF
// files without a texture, files that cannot be opened), and the texture it
// answers, which is the one QX_LoadTexture answers, with or without a report.

#include "persist/storage_fixture.h"
#include "persist/tiff.h"
#include "persist/tiff_writer.h"

#include <cstring>
#include <functional>
#include <string>

namespace qx {
namespace {

using test::TiffField;
using test::TiffWriter;

// Damages a known good texture file in many ways, loads it and compares the result code, byte
// offset and detail text of the report with a table row. The fixture builds the good bytes; a
// row's make function derives the damaged file from them, and its offset function works out the
// expected stop from the file made. Loading goes through one helper that also calls the loader
// without a report and the plain loader, so a row checks their agreement too. The numbers rest on
// the stored layout: a change to the stream's leading fields means changing these constants and
// the rows.
constexpr size_t kBodyStart = 18; // header 10 bytes, version block 8
// Where the first layer's colour-map count lies in the stream of a texture
// whose label is its only stored field before the layers: the body start,
// the label (32), the layer count (2), the list flag (2), the layer's name
// (32) and its kind, transfer mode and reserved value (6).
constexpr size_t kFirstMapCount = kBodyStart + 32 + 2 + 2 + 32 + 6;

// Takes bytes by value, so the caller's copy stays whole for the next row. It overwrites and does
// not grow: at plus the size of with must not pass the end of bytes.
Bytes patched(Bytes bytes, size_t at, const Bytes &with) {
  std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

// n must not exceed the size of bytes, because the end iterator is formed from it directly.
Bytes cut(const Bytes &bytes, size_t n) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// Wraps a stream in a TIFF file with one directory of two fields. The tag's count is the size of
// the stream given, so a cut stream still yields a consistent TIFF file whose texture data is
// merely short.
Bytes tiffWith(const Bytes &stream) {
  TiffWriter w(false);
  return w.file({{{256, 3, 1, w.shorts({64})},
                  {kTextureTag, 1, static_cast<uint32_t>(stream.size()), stream}}});
}

// Where the writer puts the data of the texture tag in tiffWith: after the
// eight-byte header, the one field whose data does not fit the entry.
constexpr int64_t kTagData = 8;

class LoadReport : public Storage {
protected:
  void SetUp() override {
    Storage::SetUp();
    stream_ = streamOf(rich());
    // The file is the stream and one zero byte, so a complete read stops one byte before the end
    // of the file. That is why the first row expects the stream's size and not the file's.
    file_ = stream_ + Bytes{0};
    // Guards the rows that patch at kFirstMapCount: 18 + 32 + 2 + 2 + 32 + 6 = 92, where a
    // little-endian count of 3 must stand. If the layout moved, those rows would damage another
    // field and fail in a confusing way.
    ASSERT_EQ(Bytes(file_.begin() + kFirstMapCount, file_.begin() + kFirstMapCount + 4),
              (Bytes{3, 0, 0, 0}))
        << "the first layer's colour-map count is not where the table expects it";
  }

  // Loads the file three ways and checks that they give the same texture:
  // QXE_LoadTextureEx with a report (answered), without one, and
  // QX_LoadTexture.
  Texture *load(const std::string &p, QXE_LoadReport *report) {
    // Fills the report with a nonzero pattern, so that a result, offset or terminator the loader
    // leaves unset cannot pass as a zero that happened to be there.
    std::memset(report, 0x5A, sizeof *report);
    Texture *withReport = keep(QXE_LoadTextureEx(p.c_str(), 0, nullptr, report));
    Texture *without = keep(QXE_LoadTextureEx(p.c_str(), 0, nullptr, nullptr));
    Texture *plain = keep(QX_LoadTexture(p.c_str(), 0, nullptr));
    EXPECT_EQ(withReport != nullptr, plain != nullptr);
    EXPECT_EQ(without != nullptr, plain != nullptr);
    // The textures are compared through their streams. The guard keeps null out of streamOf; a
    // disagreement about null is already reported by the two checks above.
    if (withReport && plain && without) {
      EXPECT_EQ(streamOf(withReport), streamOf(plain));
      EXPECT_EQ(streamOf(without), streamOf(plain));
    }
    return withReport;
  }

  Bytes stream_, file_;
};

// One row of the table. offset receives what make returned, so a row whose reading stops at the
// end of the file can answer the size of the damaged file. texture is separate from result because
// a failure in the body still gives a texture, while one in the header or version block gives
// none.
struct Case {
  const char *what;
  std::function<Bytes(const Bytes &file)> make; // from the whole file
  int16_t result;
  std::function<int64_t(const Bytes &made)> offset; // from the file made
  const char *detail;                               // a part of the detail
  bool texture;
};

int64_t at(int64_t n) {
  return n;
}

TEST_F(LoadReport, NamesTheFailureWhereReadingStoppedAndWhatWasFound) {
  const int64_t streamBytes = static_cast<int64_t>(stream_.size());
  // The expected offset is where reading stopped, not where the damaged field begins. In the row
  // cut at 600, the first layer begins at 18 + 32 + 2 + 2 = 54 and needs at least 894 bytes, up to
  // 948; the offset is 600 while the detail names byte 54.
  const Case cases[] = {
      {"a whole file", [](const Bytes &f) { return f; }, 0,
       [&](const Bytes &) { return streamBytes; }, "", true},
      {"an empty file", [](const Bytes &) { return Bytes{}; }, kNxoBadMagic,
       [](const Bytes &) { return at(0); }, "the file is empty", false},
      {"five bytes of the magic", [](const Bytes &f) { return cut(f, 5); }, kNxoBadMagic,
       [](const Bytes &) { return at(5); }, "the file ends after 5 bytes, inside its header",
       false},
      {"another magic",
       [](const Bytes &f) {
         // Bytes 6 and 7 are the last two of the eight magic bytes. The expected offset is 10, so
         // the whole header has been read before the magic is refused.
         return patched(f, 6, {'X', 0x01});
       },
       kNxoBadMagic, [](const Bytes &) { return at(10); },
       "the file begins with \"NXOVARX\", not \"NXOVARD\"", false},
      {"nine bytes", [](const Bytes &f) { return cut(f, 9); }, kErrShortRead,
       [](const Bytes &) { return at(9); }, "the file ends inside its header", false},
      {"header revision 2", [](const Bytes &f) { return patched(f, 8, {2}); }, kNxoBadRevision,
       [](const Bytes &) { return at(10); },
       "header revision 2 is not one the library reads (0 or 1)", false},
      {"a cut version block", [](const Bytes &f) { return cut(f, 14); }, kErrShortRead,
       [](const Bytes &) { return at(14); }, "the file ends inside its version block", false},
      {"check value 99",
       [](const Bytes &f) {
         // The check value is the last number of the version block, at bytes 16 and 17. It has to
         // be read before it can be compared, hence the offset 18.
         return patched(f, 16, {99, 0});
       },
       kNxoCheckFailed, [](const Bytes &) { return at(18); },
       "the check value of the version block is 99, not 100", false},
      {"a body cut at 600 bytes", [](const Bytes &f) { return cut(f, 600); }, kErrShortRead,
       [](const Bytes &) { return at(600); },
       "the file ends at byte 600, inside a list element of at least 894 bytes from byte 54", true},
      {"a body cut inside the bump layer", [&](const Bytes &f) { return cut(f, f.size() - 200); },
       kErrShortRead, [](const Bytes &f) { return static_cast<int64_t>(f.size()); },
       "the file ends inside its texture body, in a field of ", true},
      {"a colour map of 70000 spans",
       [](const Bytes &f) {
         // 0x00011170 is 70000, low byte first. The count alone is refused, so reading stops right
         // after its four bytes, at 92 + 4 = 96.
         return patched(f, kFirstMapCount, {0x70, 0x11, 0x01, 0});
       },
       kErrShortRead, [](const Bytes &) { return at(kFirstMapCount + 4); },
       "a table of 70000 records, more than 65535", true},
      {"a colour map of 1000 spans",
       [](const Bytes &f) {
         // 0x03E8 is 1000, an allowed count, but 1000 records of 80 bytes need 80000 bytes from
         // byte 96. The file is shorter, and the expected offset is its end.
         return patched(f, kFirstMapCount, {0xE8, 0x03, 0, 0});
       },
       kErrShortRead, [](const Bytes &f) { return static_cast<int64_t>(f.size()); },
       "inside a table of 1000 records of at least 80000 bytes from byte 96", true},
      {"a TIFF file with the texture", [&](const Bytes &) { return tiffWith(stream_); }, 0,
       [&](const Bytes &) { return kTagData + streamBytes; }, "", true},
      {"a TIFF file whose texture has check value 99",
       [&](const Bytes &) {
         // Offsets in a TIFF file count from the start of the file, not of the tag's data: 8 + 18
         // = 26 here.
         return tiffWith(patched(stream_, 16, {99, 0}));
       },
       kNxoCheckFailed, [](const Bytes &) { return kTagData + 18; },
       "the check value of the version block is 99, not 100", false},
      {"a TIFF file whose texture is cut",
       [&](const Bytes &) { return tiffWith(cut(stream_, 12)); }, kErrShortRead,
       [](const Bytes &) { return kTagData + 12; },
       "the texture tag's data ends inside its version block", false},
      {"a TIFF file without the texture tag",
       [](const Bytes &) {
         TiffWriter w(true);
         return w.file({{{256, 3, 1, w.shorts({64})}, {257, 3, 1, w.shorts({32})}}});
       },
       kTiffNoTexture, [](const Bytes &) { return at(8); },
       "no tag 49152 in the file's directories", false},
      {"a texture tag of field type 7",
       [&](const Bytes &) {
         // Type and count are the two things that may differ from a good tag; the data is the
         // whole stream, so the field type alone causes the refusal.
         TiffWriter w(false);
         return w.file({{{kTextureTag, 7, static_cast<uint32_t>(stream_.size()), stream_}}});
       },
       kTiffNoTexture, [&](const Bytes &) { return kTagData + streamBytes; },
       "tag 49152 has field type 7, not 1..5", false},
      {"a texture tag beyond the end of the file",
       [&](const Bytes &) {
         TiffWriter w(false);
         // The 100 must exceed what the writer puts behind the data. With a smaller excess the tag
         // would still end inside the file and the row would test something else.
         return w.file({{{kTextureTag, 1, static_cast<uint32_t>(stream_.size() + 100), stream_}}});
       },
       kErrShortRead, [](const Bytes &f) { return static_cast<int64_t>(f.size()); },
       "the file ends at byte ", false},
      {"\"IIxx\"",
       [](const Bytes &) {
         // The two bytes after the order mark are read as one little-endian number: 0x7878 is
         // 30840, which the detail must show.
         return Bytes{'I', 'I', 'x', 'x'};
       },
       kTiffNotTiff, [](const Bytes &) { return at(4); },
       "the file begins with \"II\" and 30840, not \"II\" or \"MM\" and 42", false},
      {"three bytes \"MM\\x00\"",
       [](const Bytes &) {
         return Bytes{'M', 'M', 0};
       },
       kErrShortRead, [](const Bytes &) { return at(3); }, "the file ends inside its TIFF header",
       false},
      {"a directory beyond the end",
       [](const Bytes &) { return Bytes{'I', 'I', 42, 0, 0x10, 0x27, 0, 0}; }, kErrShortRead,
       [](const Bytes &) { return at(8); }, "a directory at byte 10000, beyond the end of the file",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = c.make(file_);
    QXE_LoadReport report;
    // The same file name is written again in each round. The report needs no initial value because
    // load fills it first.
    Texture *t = load(write("case.bin", bytes), &report);
    EXPECT_EQ(t != nullptr, c.texture);
    EXPECT_EQ(report.result, c.result) << QXE_ResultName(report.result) << ": " << report.detail;
    EXPECT_EQ(report.offset, c.offset(bytes));
    // These bounds hold for each row, whatever its own expected offset: a report may not point
    // outside the file.
    EXPECT_GE(report.offset, 0);
    EXPECT_LE(report.offset, static_cast<int64_t>(bytes.size()));
    // Must come before the detail is turned into a std::string, which would run past the array if
    // no terminator were there.
    ASSERT_NE(std::memchr(report.detail, '\0', sizeof report.detail), nullptr);
    EXPECT_NE(std::string(report.detail).find(c.detail), std::string::npos) << report.detail;
    // The empty detail of a successful row is found in any text, so the search above proves
    // nothing for it; this comparison does.
    if (c.result == 0) {
      EXPECT_STREQ(report.detail, "");
    }
  }
}

// The middle path is the test directory itself, which exists but is no regular file. The details
// are compared whole here, including the system's error text.
TEST_F(LoadReport, FilesThatCannotBeOpened) {
  const struct {
    std::string path;
    const char *detail;
  } cases[] = {
      {path("missing.nxo"), "No such file or directory"},
      {path(""), "a directory, not a regular file"},
      {path("missing/x.nxo"), "No such file or directory"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    QXE_LoadReport report;
    EXPECT_EQ(load(c.path, &report), nullptr);
    EXPECT_EQ(report.result, QXE_ERR_CANNOT_OPEN);
    EXPECT_EQ(report.offset, 0);
    EXPECT_STREQ(report.detail, c.detail);
  }
  // Called directly, because load takes a std::string and so cannot pass a null name.
  QXE_LoadReport report;
  EXPECT_EQ(QXE_LoadTextureEx(nullptr, 0, nullptr, &report), nullptr);
  EXPECT_EQ(report.result, QXE_ERR_CANNOT_OPEN);
  EXPECT_STREQ(report.detail, "no file name was given");
}

TEST_F(LoadReport, TrailingElementsAreReadAsQXLoadTextureReadsThem) {
  Texture *t = rich();
  unsigned char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  uint16_t two[2] = {0x1234, 0xABCD};
  // The second number is a size in bytes, not a count of values: two uint16_t values give 4.
  QX_TrailingElement out[] = {{1, 10, ten}, {2, 4, two}};
  const std::string p = path("elements.nxo");
  ASSERT_EQ(QX_SaveTexture(t, p.c_str(), 2, out), 1);
  const auto streamBytes = static_cast<int64_t>(streamOf(t).size());

  // Read: the report tells the byte after them.
  unsigned char tenBack[10] = {};
  uint16_t twoBack[2] = {};
  QX_TrailingElement in[] = {{1, 10, tenBack}, {2, 4, twoBack}};
  QXE_LoadReport report;
  Texture *back = keep(QXE_LoadTextureEx(p.c_str(), 2, in, &report));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(streamOf(back), streamOf(t));
  EXPECT_EQ(report.result, 0);
  // 10 + 4 = 14 bytes of elements were read; the one byte left of the 15 is not counted.
  EXPECT_EQ(report.offset, streamBytes + 14);
  EXPECT_EQ(std::memcmp(tenBack, ten, 10), 0);
  EXPECT_EQ(twoBack[1], 0xABCD);

  // Asked for more than the 15 bytes after the stream: not read, and no
  // failure, as QX_LoadTexture does; the report tells the end of the stream.
  unsigned char twenty[20] = {};
  QX_TrailingElement more[] = {{1, 20, twenty}};
  back = keep(QXE_LoadTextureEx(p.c_str(), 1, more, &report));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(report.result, 0);
  EXPECT_EQ(report.offset, streamBytes);
  // The buffer is untouched, so the 15 bytes that were there have not been copied as a partial
  // element.
  EXPECT_EQ(twenty[0], 0);
}

} // namespace
} // namespace qx
