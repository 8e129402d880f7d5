// Saving over what is there: a save replaces a regular file through a
// temporary beside it (its permissions and owner kept), writes a hard-linked
// file or one in a folder without room in place, writes devices and FIFOs as
// they are and follows symbolic links; a failed save leaves the old file byte
// for byte and no temporary behind, on a full file system too.

#include "persist/storage_fixture.h"
#include "support/file_replace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace qx {
namespace {

struct stat statOf(const std::string &p) {
  struct stat info {};
  EXPECT_EQ(::lstat(p.c_str(), &info), 0) << p << ": " << std::strerror(errno);
  return info;
}

bool exists(const std::string &p) {
  struct stat info;
  return ::lstat(p.c_str(), &info) == 0;
}

// The names in folder that begin with a dot: temporaries left behind.
std::vector<std::string> hiddenIn(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename();
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

// A texture file's bytes without elements: the stream and a zero byte.
Bytes fileOf(const Texture *t) {
  return streamOf(t) + Bytes{0};
}

class Saving : public Storage {
protected:
  std::string folder() const {
    std::string p = path("");
    return p.substr(0, p.size() - 1);
  }
  int16_t save(Texture *t, const std::string &p) {
    return QX_SaveTexture(t, p.c_str(), 0, nullptr);
  }
};

TEST_F(Saving, ARegularFileIsReplacedKeepingItsPermissionsAndOwner) {
  Texture *t = rich();
  const Bytes old(20000, 'o');
  std::string p = write("t.nxo", old);
  ASSERT_EQ(::chmod(p.c_str(), 02640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(p.c_str(), 1234, 5678), 0);
  }
  const ino_t before = statOf(p).st_ino;

  ASSERT_EQ(save(t, p), 1);
  EXPECT_EQ(read(p), fileOf(t));
  struct stat after = statOf(p);
  EXPECT_NE(after.st_ino, before) << "replaced, not written over";
  EXPECT_EQ(after.st_nlink, 1u);
  EXPECT_EQ(after.st_mode & 07777, 02640u);
  if (root) {
    EXPECT_EQ(after.st_uid, 1234u);
    EXPECT_EQ(after.st_gid, 5678u);
  }
  EXPECT_TRUE(hiddenIn(folder()).empty());
}

TEST_F(Saving, ANewFileGetsThePermissionsOfEveryNewFile) {
  Texture *t = plain();
  const mode_t mask = ::umask(027);
  int16_t saved = save(t, path("new.nxo"));
  ::umask(mask);
  ASSERT_EQ(saved, 1);
  EXPECT_EQ(read(path("new.nxo")), fileOf(t));
  EXPECT_EQ(statOf(path("new.nxo")).st_mode & 07777, 0640u);
  EXPECT_TRUE(hiddenIn(folder()).empty());
}

TEST_F(Saving, ATemporaryIsPrivateUntilItTakesTheOldPermissions) {
  std::string p = write("t.nxo", Bytes(10, 'o'));
  ASSERT_EQ(::chmod(p.c_str(), 0644), 0);
  SaveFile file;
  ASSERT_EQ(saveFileBegin(p.c_str(), &file), 0);
  ASSERT_EQ(file.way, SaveWay::Replace);
  EXPECT_EQ(std::string(file.temp).rfind(path(".t.nxo."), 0), 0u) << file.temp;
  EXPECT_EQ(statOf(file.temp).st_mode & 07777, 0600u);
  ASSERT_EQ(saveFileWrite(&file, "new", 3), 0);
  EXPECT_EQ(read(p), Bytes(10, 'o')) << "the old file stays until the rename";
  ASSERT_EQ(saveFileCommit(&file), 0);
  EXPECT_EQ(read(p), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(statOf(p).st_mode & 07777, 0644u);
  EXPECT_TRUE(hiddenIn(folder()).empty());
}

TEST_F(Saving, AHardLinkedFileIsWrittenInPlaceAndCut) {
  Texture *t = rich();
  std::string p = write("t.nxo", Bytes(20000, 'o'));
  std::string other = path("other.nxo");
  ASSERT_EQ(::link(p.c_str(), other.c_str()), 0);
  const ino_t before = statOf(p).st_ino;

  ASSERT_EQ(save(t, p), 1);
  for (const std::string &name : {p, other}) {
    EXPECT_EQ(read(name), fileOf(t)) << name;
    EXPECT_EQ(statOf(name).st_ino, before) << name;
    EXPECT_EQ(statOf(name).st_nlink, 2u) << name;
  }
  EXPECT_TRUE(hiddenIn(folder()).empty());
}

TEST_F(Saving, SymbolicLinksAreFollowedAndStay) {
  Texture *t = rich();
  ASSERT_EQ(::mkdir(path("a").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("b").c_str(), 0755), 0);
  write("b/t.nxo", Bytes(100, 'o'));
  ASSERT_EQ(::chmod(path("b/t.nxo").c_str(), 0600), 0);
  // a/first -> ../b/second -> t.nxo (read from b), and an absolute link.
  ASSERT_EQ(::symlink("../b/second", path("a/first").c_str()), 0);
  ASSERT_EQ(::symlink("t.nxo", path("b/second").c_str()), 0);
  ASSERT_EQ(::symlink(path("b/t.nxo").c_str(), path("absolute").c_str()), 0);
  // A link to a name that is not there yet makes the file it names.
  ASSERT_EQ(::symlink("b/made.nxo", path("dangling").c_str()), 0);

  struct Case {
    const char *name, *saved;
  } cases[] = {{"a/first", "b/t.nxo"}, {"absolute", "b/t.nxo"}, {"dangling", "b/made.nxo"}};
  for (const Case &c : cases) {
    write(c.saved, Bytes(100, 'o'));
    if (std::string(c.name) == "dangling") ::unlink(path(c.saved).c_str());
    ASSERT_EQ(save(t, path(c.name)), 1) << c.name;
    EXPECT_EQ(read(path(c.saved)), fileOf(t)) << c.name;
    EXPECT_TRUE(S_ISLNK(statOf(path(c.name)).st_mode)) << c.name;
  }
  EXPECT_TRUE(S_ISLNK(statOf(path("b/second")).st_mode));
  EXPECT_EQ(statOf(path("b/t.nxo")).st_mode & 07777, 0600u);
  for (const char *f : {"", "/a", "/b"}) EXPECT_TRUE(hiddenIn(folder() + f).empty()) << f;

  // Links that lead round in a circle save nothing.
  ASSERT_EQ(::symlink("round2", path("round1").c_str()), 0);
  ASSERT_EQ(::symlink("round1", path("round2").c_str()), 0);
  EXPECT_EQ(save(t, path("round1")), 0);
  EXPECT_TRUE(S_ISLNK(statOf(path("round1")).st_mode));
}

TEST_F(Saving, DevicesAndFifosAreWrittenAsTheyAre) {
  Texture *t = rich();
  // Device nodes of the test's own where it may make them (as root), so that
  // a fault replaces no device of the system; without root the system's
  // cannot be replaced anyway.
  auto device = [&](const char *name, unsigned minor) {
    std::string own = path(name);
    if (::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return own;
    return geteuid() == 0 ? std::string() : std::string("/dev/") + name;
  };
  const std::string null = device("null", 3), full = device("full", 7);
  if (!null.empty()) {
    const struct stat before = statOf(null);
    ASSERT_TRUE(S_ISCHR(before.st_mode));
    EXPECT_EQ(save(t, null), 1);
    EXPECT_TRUE(S_ISCHR(statOf(null).st_mode));
    EXPECT_EQ(statOf(null).st_rdev, before.st_rdev);
  }
  // A device that takes nothing: the write error is reported.
  if (!full.empty()) {
    EXPECT_EQ(save(t, full), 0);
    EXPECT_TRUE(S_ISCHR(statOf(full).st_mode));
  }

  // The reader is there first and the file fits the pipe's buffer, so the
  // save never waits and the bytes are read after it.
  std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(save(t, fifo), 1);
  Bytes got;
  unsigned char chunk[4096];
  for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;)
    got.insert(got.end(), chunk, chunk + n);
  ::close(reader);
  EXPECT_EQ(got, fileOf(t));
  EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
  EXPECT_TRUE(hiddenIn(folder()).empty());
}

TEST_F(Saving, NamesThatCannotBeSavedAnswerZeroAndChangeNothing) {
  Texture *t = plain();
  ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
  for (const std::string &name : {path("folder"), path("folder/"), path("nothing/t.nxo"),
                                  std::string(), std::string(5000, 'x')})
    EXPECT_EQ(save(t, name), 0) << name.substr(0, 60);
  EXPECT_EQ(QX_SaveTexture(t, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(std::filesystem::is_empty(path("folder")));
  EXPECT_FALSE(exists(path("nothing")));
  if (geteuid() != 0) {
    // A file its owner made read-only is not replaced behind its back.
    std::string p = write("readonly.nxo", Bytes(10, 'r'));
    ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
    EXPECT_EQ(save(t, p), 0);
    EXPECT_EQ(read(p), Bytes(10, 'r'));
  }
  EXPECT_TRUE(hiddenIn(folder()).empty());
}

TEST_F(Saving, TemporariesOfSavesAtTheSameTimeNeverCollide) {
  constexpr int kThreads = 8, kEach = 40;
  const std::string target = path("shared.nxo");
  std::mutex lock;
  std::set<std::string> names;
  int failures = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      std::vector<SaveFile> files(kEach);
      for (SaveFile &f : files) {
        int error = saveFileBegin(target.c_str(), &f);
        std::lock_guard<std::mutex> hold(lock);
        if (error != 0) ++failures;
        names.insert(f.temp);
      }
      for (SaveFile &f : files) saveFileAbandon(&f);
    });
  for (std::thread &th : threads) th.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(names.size(), size_t{kThreads * kEach});
  EXPECT_TRUE(hiddenIn(folder()).empty());
  EXPECT_FALSE(exists(target));
}

// ---- a full file system ------------------------------------------------------

// A tiny tmpfs of its own for each test; needs root and a kernel that lets the
// tests mount one, else the tests are skipped.
class FullDisk : public Saving {
protected:
  void SetUp() override {
    Saving::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    mount_ = path("mount");
    ASSERT_EQ(::mkdir(mount_.c_str(), 0755), 0);
    if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, options()) != 0)
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) {
      EXPECT_EQ(::umount2(mount_.c_str(), MNT_DETACH), 0) << std::strerror(errno);
    }
    Saving::TearDown();
  }
  virtual const char *options() const { return "size=64k,mode=0755"; }
  // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on a
  // chain of std::string operator+.
  std::string on(const std::string &name) const {
    std::string path = mount_;
    path += '/';
    path += name;
    return path;
  }

  // Fills the file system with one file until no byte more fits.
  void fill() {
    int fd = ::open(on("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const Bytes chunk(4096, 'f');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    for (size_t n = 512; n > 0; n /= 2)
      while (::write(fd, chunk.data(), n) > 0) {
      }
    ::close(fd);
  }

  // A texture whose file takes some 40 KB: an element of that size.
  int16_t saveLarge(Texture *t, const std::string &p) {
    QX_TrailingElement element{1, 40000, large_.data()};
    return QX_SaveTexture(t, p.c_str(), 1, &element);
  }

  std::string mount_;
  bool mounted_ = false;
  Bytes large_ = Bytes(40000, 'e');
};

TEST_F(FullDisk, ASaveThatDoesNotFitLeavesTheOldFile) {
  Texture *small = plain(), *big = rich();
  const std::string p = on("t.nxo");
  ASSERT_EQ(save(small, p), 1);
  const Bytes old = read(p);
  fill();
  EXPECT_EQ(saveLarge(big, p), 0);
  EXPECT_EQ(read(p), old);
  EXPECT_EQ(save(big, on("new.nxo")), 0);
  EXPECT_FALSE(exists(on("new.nxo")));
  EXPECT_TRUE(hiddenIn(mount_).empty());
  // With room again the same save succeeds.
  ASSERT_EQ(::unlink(on("filler").c_str()), 0);
  ASSERT_EQ(saveLarge(big, p), 1);
  EXPECT_EQ(read(p).size(), fileOf(big).size() + large_.size());
}

TEST_F(FullDisk, AHardLinkedFileTakesWhatFitsInItsOwnSpaceAndReportsWhatDoesNot) {
  Texture *small = plain();
  const std::string p = on("t.nxo"), other = on("other.nxo");
  ASSERT_EQ(saveLarge(rich(), p), 1);
  ASSERT_EQ(::link(p.c_str(), other.c_str()), 0);
  fill();
  // A smaller texture fits in the space the file holds.
  ASSERT_EQ(save(small, p), 1);
  EXPECT_EQ(read(other), fileOf(small));
  // A larger one no longer fits: reported, links kept.
  fill();
  EXPECT_EQ(saveLarge(rich(), p), 0);
  EXPECT_EQ(statOf(p).st_nlink, 2u);
  EXPECT_EQ(statOf(p).st_ino, statOf(other).st_ino);
  EXPECT_TRUE(hiddenIn(mount_).empty());
}

// A file system that has room for bytes but no inode for a new file: the
// folder takes no temporary, so an existing file is written in place.
class NoNewFiles : public FullDisk {
protected:
  const char *options() const override { return "size=256k,nr_inodes=8,mode=0755"; }
};

TEST_F(NoNewFiles, AnExistingFileIsWrittenInPlace) {
  Texture *t = rich();
  const std::string p = on("t.nxo");
  ASSERT_EQ(save(plain(), p), 1);
  for (int i = 0;; ++i) {
    int fd = ::open(on("f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) break;
    ::close(fd);
    ASSERT_LT(i, 100) << "the file system takes new files without end";
  }
  const ino_t before = statOf(p).st_ino;
  ASSERT_EQ(save(t, p), 1);
  EXPECT_EQ(read(p), fileOf(t));
  EXPECT_EQ(statOf(p).st_ino, before);
  EXPECT_EQ(save(t, on("new.nxo")), 0);
  EXPECT_FALSE(exists(on("new.nxo")));
  EXPECT_TRUE(hiddenIn(mount_).empty());
}

} // namespace
} // namespace qx
