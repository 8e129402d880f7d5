// Files named by stored textures are read only when they are regular files.

#include "support/platform_file.h"

#include "persist/temp_dir.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qx {
namespace {

TEST(PlatformFile, ReadsOnlyRegularFiles) {
  test::TempDir dir;
  std::string plain = dir.write("plain.bin", {1, 2, 3});
  std::string fifo = dir.path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  FileHandle f = fileOpenRead(plain.c_str());
  ASSERT_NE(f, kFileError);
  unsigned char bytes[3] = {};
  EXPECT_EQ(readFileChunked(f, bytes, 3), 3); // the descriptor reads as usual
  EXPECT_EQ(bytes[2], 3);
  fileClose(f);

  // A pipe that nobody writes to would make the open or the read wait for
  // ever; a device or a directory would give no end or no data.
  for (const std::string &name : {fifo, std::string("/dev/zero"), dir.path("")})
    EXPECT_EQ(fileOpenRead(name.c_str()), kFileError) << name;

  // A texture read from a pipe fails at once instead of waiting.
  EXPECT_EQ(QX_LoadTexture(fifo.c_str(), 0, nullptr), nullptr);
}

} // namespace
} // namespace qx
