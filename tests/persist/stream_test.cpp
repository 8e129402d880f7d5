// Streams over RAM files and disk files, and the chunked disk transfers.

#include "persist/stream.h"

#include "persist/leak_check.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qx {
namespace {

// Tests one Stream type over two backings, RAM files and disk files, and then the chunked transfer
// functions by themselves. streamOpen chooses the backing by name: the name of a live RAM file
// gives a RAM stream, and other names go to the disk. The backings differ when a read runs past
// the end, where a RAM stream delivers what it has and a disk stream gives 0. RamStream starts
// each test with a stream open on an empty RAM file, while DiskStream moves the process into a
// temporary directory. Most transfers are compared with bytes from pattern.
std::vector<unsigned char> pattern(int32_t n, int seed = 0) {
  std::vector<unsigned char> bytes(static_cast<size_t>(n));
  // Steps of 13 alone would repeat every 256 bytes; i / 251 shifts later stretches, so that data
  // landing at a wrong offset shows. With seed 0, byte 0 is 0, while byte 256 is 3328 + 1 = 3329,
  // stored as 1.
  for (int32_t i = 0; i < n; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 13 + seed + i / 251);
  return bytes;
}

// ---- RAM streams --------------------------------------------------------

// A RAM file and a stream open on it.
class RamStream : public LeakCheck {
protected:
  // The base class goes first, so that the RAM file made here falls inside its leak check.
  void SetUp() override {
    LeakCheck::SetUp();
    file = ramFileNew(0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(streamOpen(&stream, ramFileName(file), 1), 0);
  }
  // The stream is closed before the file it points to is freed, and the leak check runs once both
  // are gone.
  void TearDown() override {
    streamClose(&stream);
    ramFileFree(file);
    LeakCheck::TearDown();
  }
  RamFile *file = nullptr;
  Stream stream{};
};

TEST_F(RamStream, OpeningByNameMakesARamStream) {
  EXPECT_EQ(stream.isRam, 1);
  EXPECT_EQ(stream.ramFile, file);
  EXPECT_EQ(stream.file, 0);
}

TEST_F(RamStream, SeekToTheEndAndReadThere) {
  std::vector<unsigned char> bytes = pattern(100);
  ASSERT_EQ(streamWrite(&stream, bytes.data(), 100), 100);
  EXPECT_EQ(streamTell(&stream), 100);
  // The last argument is the origin: 0 for the start, 1 for the current position, 2 for the end.
  // The answer is the new position, or -1 for a refused seek.
  EXPECT_EQ(streamSeek(&stream, 0, 2), 100);
  unsigned char buffer[16];
  EXPECT_EQ(streamRead(&stream, buffer, 16), 0);
  EXPECT_EQ(streamSeek(&stream, -1, 0), -1);
  EXPECT_EQ(streamTell(&stream), 100) << "a refused seek keeps the position";
  EXPECT_EQ(streamSeek(&stream, 0, 9), -1);
}

TEST_F(RamStream, ShortReadDeliversWhatTheDataHoldsAndNoMore) {
  std::vector<unsigned char> bytes = pattern(10);
  ASSERT_EQ(streamWrite(&stream, bytes.data(), 10), 10);
  ASSERT_EQ(streamSeek(&stream, 4, 0), 4);
  // The 0xCC filling shows any write beyond the six bytes that remain after position 4 of 10.
  std::vector<unsigned char> buffer(100, 0xCC);
  EXPECT_EQ(streamRead(&stream, buffer.data(), 100), 6);
  EXPECT_EQ(std::memcmp(buffer.data(), bytes.data() + 4, 6), 0);
  for (size_t i = 6; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xCC) << "byte " << i;
  EXPECT_EQ(streamTell(&stream), 10);
  // Positions beyond the data, up to one past the capacity, read nothing.
  ASSERT_EQ(streamSeek(&stream, file->capacity + 1, 0), file->capacity + 1);
  EXPECT_EQ(streamRead(&stream, buffer.data(), 100), 0);
  EXPECT_EQ(streamRead(&stream, buffer.data(), -5), 0);
}

TEST_F(RamStream, ReopeningReadsTheSameBytesFromTheStart) {
  std::vector<unsigned char> bytes = pattern(20000);
  // Forty writes of 500 bytes, so the file has to grow while it is being written.
  for (int32_t at = 0; at < 20000; at += 500)
    ASSERT_EQ(streamWrite(&stream, bytes.data() + at, 500), 500);
  streamClose(&stream);
  EXPECT_EQ(file->length, 20000) << "closing keeps the contents";
  // The second pass shows that reading uses nothing up and that closing a reader leaves the file
  // as it was.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(streamOpen(&stream, ramFileName(file), 0), 0);
    EXPECT_EQ(streamTell(&stream), 0) << "pass " << pass;
    std::vector<unsigned char> back(20000);
    EXPECT_EQ(streamRead(&stream, back.data(), 20000), 20000);
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(streamSeek(&stream, 0, 2), 20000) << "the length is shared";
    streamClose(&stream);
  }
  // Opened once more because TearDown closes the stream.
  ASSERT_EQ(streamOpen(&stream, ramFileName(file), 0), 0);
}

TEST_F(RamStream, FailedGrowthWritesNothing) {
  std::vector<unsigned char> bytes = pattern(9000);
  // The next allocation fails, so the write cannot get room for its 9000 bytes. It must give up
  // before it changes anything, rather than store a part and report a shorter count.
  memFailAfter(1);
  EXPECT_EQ(streamWrite(&stream, bytes.data(), 9000), 0);
  EXPECT_EQ(file->length, 0);
  EXPECT_EQ(streamTell(&stream), 0);
}

// ---- disk streams -------------------------------------------------------

// Runs each test in a fresh directory of its own, made current so that the
// relative names of the tests land there.
class DiskStream : public LeakCheck {
protected:
  void SetUp() override {
    LeakCheck::SetUp();
    // With a null buffer getcwd allocates the result itself, hence the free below.
    char *cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    saved_ = cwd;
    std::free(cwd);
    const char *tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the directory would be made in the root.
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qx_stream_XXXXXX";
    // mkdtemp writes the final name over the six X characters, so it needs the string's own
    // buffer, and templ holds the real name afterwards.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // The working directory belongs to the whole process, so it is put back before the temporary
    // one is removed.
    ASSERT_EQ(chdir(saved_.c_str()), 0);
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    LeakCheck::TearDown();
  }
  static void writeFile(const char *name, const std::vector<unsigned char> &bytes) {
    FILE *f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr) << name;
    // Empty contents skip the write but still leave an empty file, which the zero-length cases of
    // ReadIsAllOrNothing open.
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
  }
  static std::vector<unsigned char> readFile(const char *name) {
    std::vector<unsigned char> bytes;
    FILE *f = std::fopen(name, "rb");
    // A missing file reads as empty, so a test that must tell the two apart has to ask exists as
    // well.
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
  }
  static bool exists(const char *name) {
    struct stat st;
    return stat(name, &st) == 0;
  }

private:
  std::string saved_;
  std::string dir_;
};

TEST_F(DiskStream, WriteThenReadBackInPieces) {
  // 70000 bytes take three disk pieces: 32768, 32768 and 4464.
  std::vector<unsigned char> bytes = pattern(70000);
  Stream s{};
  ASSERT_EQ(streamOpen(&s, "tex.nxo", 1), 0);
  EXPECT_EQ(s.isRam, 0);
  EXPECT_EQ(streamWrite(&s, bytes.data(), 70000), 70000);
  EXPECT_EQ(streamTell(&s), 70000);
  EXPECT_EQ(streamClose(&s), 0);
  EXPECT_EQ(readFile("tex.nxo"), bytes);

  ASSERT_EQ(streamOpen(&s, "tex.nxo", 0), 0);
  std::vector<unsigned char> back(70000);
  EXPECT_EQ(streamRead(&s, back.data(), 70000), 70000);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(streamRead(&s, back.data(), 1), 0) << "nothing beyond the end";
  EXPECT_EQ(streamSeek(&s, 0, 2), 70000);
  EXPECT_EQ(streamSeek(&s, -70000, 1), 0);
  EXPECT_EQ(streamSeek(&s, -1, 0), -1);
  EXPECT_EQ(streamSeek(&s, 0, 3), -1);
  EXPECT_EQ(streamTell(&s), 0);
  EXPECT_EQ(streamSeek(&s, 69990, 0), 69990);
  // Ten bytes are left at 69990 and eleven are asked for.
  EXPECT_EQ(streamRead(&s, back.data(), 11), 0) << "a read that runs past the end gives 0";
  streamClose(&s);
}

TEST_F(DiskStream, ReadIsAllOrNothing) {
  // The short files end in different pieces: 69999 of 70000 in the third, 40000 in the second.
  // With 32768 of 32769 the first piece is complete and the second finds nothing, yet the result
  // is 0 and not 32768. A request for 0 bytes also gives 0, so that result alone does not tell an
  // error.
  struct Case {
    int32_t fileSize;
    int32_t n;
    int32_t result;
  } cases[] = {{70000, 70000, 70000}, {69999, 70000, 0}, {40000, 70000, 0}, {65536, 65536, 65536},
               {65535, 65536, 0},     {0, 0, 0},         {10, 0, 0},        {0, 1, 0},
               {32768, 32769, 0}};
  for (const Case &c : cases) {
    writeFile("data.bin", pattern(c.fileSize));
    Stream s{};
    ASSERT_EQ(streamOpen(&s, "data.bin", 0), 0);
    // One byte more than needed, so that the buffer is not empty when n is 0.
    std::vector<unsigned char> buffer(static_cast<size_t>(c.n) + 1);
    EXPECT_EQ(streamRead(&s, buffer.data(), c.n), c.result)
        << "file " << c.fileSize << " read " << c.n;
    streamClose(&s);
  }
}

TEST_F(DiskStream, OpenFailuresAnswerOne) {
  Stream s{};
  EXPECT_EQ(streamOpen(&s, "missing.nxo", 0), 1);
  // Creating makes the file only, not the folder it is to lie in.
  EXPECT_EQ(streamOpen(&s, "no-such-dir/tex.nxo", 1), 1);
  EXPECT_EQ(streamOpen(&s, "", 0), 1);
  EXPECT_EQ(streamOpen(&s, nullptr, 0), 1);
  EXPECT_EQ(streamClose(&s), 0) << "closing a stream that did not open is harmless";
}

TEST_F(DiskStream, CreateTruncatesAndReadStreamsRefuseWrites) {
  writeFile("old.nxo", pattern(5000));
  Stream s{};
  ASSERT_EQ(streamOpen(&s, "old.nxo", 1), 0);
  const unsigned char bytes[3] = {7, 8, 9};
  // Three bytes replace 5000, so anything left of the old contents would show in the comparison
  // below.
  EXPECT_EQ(streamWrite(&s, bytes, 3), 3);
  streamClose(&s);
  EXPECT_EQ(readFile("old.nxo"), std::vector<unsigned char>(bytes, bytes + 3));

  ASSERT_EQ(streamOpen(&s, "old.nxo", 0), 0);
  EXPECT_EQ(streamWrite(&s, bytes, 3), 0) << "opened for reading only";
  streamClose(&s);
}

TEST_F(DiskStream, NamesThatAreNoLiveRamFileOpenDiskFiles) {
  RamFile *live = ramFileNew(0);
  ASSERT_NE(live, nullptr);
  // Drops the ten characters of the prefix and leaves the number, so that the names below can be
  // wrong in one place and right in the rest.
  std::string number = std::string(ramFileName(live)).substr(10);
  RamFile *gone = ramFileNew(0);
  ASSERT_NE(gone, nullptr);
  // Copied before the file is freed, so the name does not depend on the file's memory.
  std::string goneName = ramFileName(gone);
  ramFileFree(gone);
  // The first five names spoil the letter case, the first character, the dot or the end. The rest
  // have the right form but no live file: the number 0, one too large for 32 bits, which must not
  // wrap round to a live number, and the name of a freed file.
  const std::string names[] = {
      ":**ram**:." + number,       ";**RAM**:." + number,
      ":**RAM**:_" + number,       "x**RAM**:." + number,
      ":**RAM**:." + number + "x", ":**RAM**:.0",
      ":**RAM**:.99999999999",     goneName,
  };
  for (const std::string &name : names) {
    Stream s{};
    // The failed read comes first because the create below makes a disk file of that name, after
    // which the same open would succeed.
    EXPECT_EQ(streamOpen(&s, name.c_str(), 0), 1) << "no disk file yet: " << name;
    ASSERT_EQ(streamOpen(&s, name.c_str(), 1), 0) << name;
    EXPECT_EQ(s.isRam, 0) << name;
    const unsigned char byte = 0x5A;
    EXPECT_EQ(streamWrite(&s, &byte, 1), 1);
    streamClose(&s);
    EXPECT_TRUE(exists(name.c_str())) << name;
    EXPECT_EQ(readFile(name.c_str()), std::vector<unsigned char>{0x5A}) << name;
  }
  EXPECT_EQ(live->length, 0) << "the live RAM file was not touched";
  ramFileFree(live);
}

// ---- chunked transfers ----------------------------------------------------

bool recordPiece(void *context, int32_t offset, int32_t size) {
  // The context has to be a vector of offset and size pairs; returning true asks for the next
  // piece.
  auto *pieces = static_cast<std::vector<std::pair<int32_t, int32_t>> *>(context);
  pieces->emplace_back(offset, size);
  return true;
}

TEST(DiskPieces, AtMost32768BytesEach) {
  using Pieces = std::vector<std::pair<int32_t, int32_t>>;
  // A size of 0 still gives one call with an empty piece, so a callback must accept that. Exact
  // multiples such as 65536 get no empty piece at the end.
  struct Case {
    int32_t n;
    Pieces pieces;
  } cases[] = {
      {0, {{0, 0}}},
      {1, {{0, 1}}},
      {32768, {{0, 32768}}},
      {32769, {{0, 32768}, {32768, 1}}},
      {65536, {{0, 32768}, {32768, 32768}}},
      {70000, {{0, 32768}, {32768, 32768}, {65536, 4464}}},
  };
  for (const Case &c : cases) {
    Pieces pieces;
    EXPECT_TRUE(forEachDiskPiece(c.n, recordPiece, &pieces));
    EXPECT_EQ(pieces, c.pieces) << "n " << c.n;
  }
}

TEST(DiskPieces, StopAtTheFirstShortPiece) {
  int calls = 0;
  // The lambda captures nothing, so its call count travels through the context. It answers false
  // on the second call only, and of the seven pieces in 200000 bytes the last five must not be
  // asked for.
  auto failSecond = [](void *context, int32_t, int32_t) {
    return ++*static_cast<int *>(context) != 2;
  };
  EXPECT_FALSE(forEachDiskPiece(200000, failSecond, &calls));
  EXPECT_EQ(calls, 2);
}

TEST(ChunkedRead, PiecesThatArriveSlowlyStillCount) {
  // A pipe hands over what has been written so far; every piece must still be
  // read in full.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<unsigned char> bytes = pattern(70000);
  // The writer needs its own thread: a pipe holds a limited amount, and a single thread could
  // block on writing with nobody reading.
  std::thread writer([&] {
    for (size_t at = 0; at < bytes.size(); at += 1000) {
      size_t n = std::min<size_t>(1000, bytes.size() - at);
      if (write(fds[1], bytes.data() + at, n) != static_cast<ssize_t>(n)) break;
      if (at % 20000 == 0) std::this_thread::yield();
    }
    // Closing the write end gives the reader an end of file, so it does not wait forever if the
    // writer stopped early.
    close(fds[1]);
  });
  std::vector<unsigned char> back(70000);
  EXPECT_EQ(readFileChunked(fds[0], back.data(), 70000), 70000);
  // The read end stays open until the writer is done, since writing to a pipe without a reader
  // raises SIGPIPE.
  writer.join();
  EXPECT_EQ(back, bytes);
  close(fds[0]);
}

TEST(ChunkedRead, ErrorsAndNegativeSizesGiveZero) {
  unsigned char buffer[8];
  EXPECT_EQ(readFileChunked(kFileError, buffer, 8), 0);
  EXPECT_EQ(writeFileChunked(kFileError, buffer, 8), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Nothing was written and the write end is open, so a read that got as far as the pipe would
  // hang here.
  EXPECT_EQ(readFileChunked(fds[0], buffer, -1), 0);
  EXPECT_EQ(writeFileChunked(fds[1], buffer, -1), 0);
  close(fds[0]);
  close(fds[1]);
}

} // namespace
} // namespace qx
