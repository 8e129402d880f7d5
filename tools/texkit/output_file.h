// Output files, saved by the rules the library saves its own files by
// (src/support/file_replace.h): a failure before an output is complete leaves
// the file that was there as it was.
//   - A regular file, or a name that is not there yet: the bytes go to a
//     hidden temporary ".NAME.XXXXXX" beside it, which replaces it once
//     complete and keeps its permissions and, where allowed, its owner.
//   - A file with several hard links, or in a folder that takes no new file:
//     the bytes are gathered in memory and written over the file once
//     complete, so that the links and the folder stay as they are.
//   - A device or a FIFO: written as it is, never replaced.
// Symbolic links are followed; the file a link names is saved by these rules.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace qxtex {

// A folder opened by the host (a descriptor, O_PATH is enough) whose files
// are written by the stricter rules of a server (serve_files.h): the bytes go
// to a new hidden file ".NAME.XXXXXX" in the folder, which replaces NAME once
// complete, whatever NAME was (a link, a file with other hard links, a
// FIFO): nothing is ever written through it. path is how messages and the
// signal cleanup name the folder.
struct OutputFolder {
  int fd;
  std::string path;
};

class OutputFile {
public:
  // Opens where the bytes go; throws a ToolError naming path. A writer that
  // moves about in its file (seeks, as the BMP writer does) gets memory in
  // place of a target that cannot seek (a FIFO), written out at the end.
  explicit OutputFile(std::string path, bool seeks = false);
  // Opens name (no slash in it) inside folder, by the folder's rules above.
  OutputFile(const OutputFolder &folder, const std::string &name, bool seeks = false);
  // An output that was not committed is given up: its temporary removed, a
  // file to be written over untouched.
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  const std::string &path() const { return path_; }
  // Where the writer puts the bytes.
  FILE *stream() { return stream_; }
  // Writes out what the stream holds and makes the file's bytes durable,
  // without putting the file in place: several outputs of one result can
  // all be known written before any of them replaces a file. Throws a
  // ToolError (the output is given up then).
  void flush();
  // Flushes the bytes and puts the file in place; throws a ToolError.
  void commit();

private:
  // Closes the stream and removes the temporary of an output not committed.
  void giveUp();

  struct Target;
  struct InFolder;
  std::string path_;
  std::unique_ptr<InFolder> inFolder_;
  std::unique_ptr<Target> target_;
  FILE *stream_ = nullptr;
};

// Writes bytes to path as an OutputFile, or to standard output for "-".
// Throws a ToolError when not every byte was written.
void writeOutput(const std::string &path, std::string_view bytes);

// Refuses an output that is the input file, however named (the same device
// and inode; "-" as input is what standard input is), with a UsageError.
void refuseOutputOverInput(const std::string &input, const std::string &output);

// Flushes standard output at the end of the tool: 0 when everything written
// to it arrived, else an errno value.
int standardOutputError();

} // namespace qxtex
