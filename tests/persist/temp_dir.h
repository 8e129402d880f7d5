// A fresh directory for the files a test writes, removed with everything in
// it when the test ends, and the byte-level file helpers the tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qx::test {

using Bytes = std::vector<unsigned char>;

class TempDir {
public:
  TempDir() {
    const char *tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qx_files_XXXXXX";
    if (mkdtemp(templ.data())) dir_ = templ;
    EXPECT_FALSE(dir_.empty()) << "no temporary directory";
  }
  ~TempDir() {
    // Also runs after the last test when kept for a whole program: no
    // assertion here.
    if (!dir_.empty() && std::system(("rm -rf '" + dir_ + "'").c_str()) != 0)
      std::fprintf(stderr, "could not remove %s\n", dir_.c_str());
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  std::string path(const std::string &name) const { return dir_ + "/" + name; }

  // Writes the bytes as the file name and answers its path.
  std::string write(const std::string &name, const Bytes &bytes) const {
    std::string p = path(name);
    FILE *f = std::fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr) << p;
    if (!f) return p;
    if (!bytes.empty()) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
    return p;
  }

  static Bytes read(const std::string &p) {
    Bytes bytes;
    FILE *f = std::fopen(p.c_str(), "rb");
    if (!f) return bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
  }

private:
  std::string dir_;
};

} // namespace qx::test
