// Output files appear whole or not at all: everything is written to a
// temporary file in the same directory, which replaces the target by a rename
// once it is complete. A temporary that is not committed is removed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qxtex {

class AtomicFile {
public:
  // Creates the temporary beside path; throws a ToolError naming path.
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile &) = delete;
  AtomicFile &operator=(const AtomicFile &) = delete;

  const std::string &path() const { return path_; }
  const std::string &tempPath() const { return temp_; }
  // The temporary, open for writing.
  FILE *stream() { return stream_; }
  // Closes the stream, for writers that open the temporary by its name.
  void closeStream();
  // Flushes and closes the temporary and renames it over path.
  void commit();

private:
  std::string path_, temp_;
  FILE *stream_ = nullptr;
  bool committed_ = false;
};

// Writes bytes to path through an AtomicFile, or to standard output for "-".
void writeOutput(const std::string &path, std::string_view bytes);

} // namespace qxtex
