// Saving a file so that a failed save never loses the file that was there.
//
// The name is followed through symbolic links first; the file it leads to is
// then saved in one of three ways:
//   - Replace: a regular file with one link, or a name that does not exist
//     yet. A temporary ".NAME.XXXXXX" beside it takes the bytes, is flushed to
//     the disk, takes the old file's permissions (and, where allowed, its
//     owner and group) and is renamed over the target; the folder is flushed
//     after. A failure before the rename leaves the old file as it was.
//   - InPlace: a regular file with several hard links, or one in a folder that
//     takes no new file (or whose sticky bit forbids replacing it). The caller
//     builds the whole content first (in memory), so that every failure before
//     the write leaves the file untouched, and then writes it over the file,
//     which is cut to the new length and flushed. Links and folder stay.
//   - Stream: anything that is not a regular file (a device, a FIFO): opened
//     and written as it is, never replaced.
//
// The unit is plain POSIX and uses nothing else of the library, so that the
// command-line tool, which sees the library only through its public header,
// compiles it as well and saves by the same rules.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace qx {

// Longest name handled, its closing zero byte included.
inline constexpr size_t kSavePathMax = 4096;
// Symbolic links followed before a name counts as a loop.
inline constexpr int kSaveLinkHops = 40;

enum class SaveWay : int { Replace, InPlace, Stream };

struct SaveFile {
  SaveWay way;
  bool existed;              // the target was there before the save
  int fd;                    // where the bytes go once open; -1 when nothing is open
  mode_t mode;               // permissions, owner and group of the existing target
  uid_t uid;                 //
  gid_t gid;                 //
  char target[kSavePathMax]; // the name after following symbolic links
  char temp[kSavePathMax];   // the temporary of a replacement; empty when there is none
};

// Follows name through symbolic links and chooses the way; opens nothing.
// Answers 0 or an errno value: ENOENT for an empty or null name, EISDIR for a
// directory, EACCES when the existing file may not be written, ELOOP,
// ENAMETOOLONG, or what looking at the name answered.
int saveFileFind(const char *name, SaveFile *file);
// Opens where the bytes go: creates the temporary of a replacement (readable
// only by its owner while it is written when it replaces a file; with the
// permissions of a new file otherwise), falling back to InPlace when the
// target exists and no temporary can be made beside it; opens the target of
// InPlace and Stream for writing without cutting it (a FIFO waits for its
// reader). Answers 0 or an errno value, with nothing open or left behind.
int saveFileOpen(SaveFile *file);
// saveFileFind, then saveFileOpen.
int saveFileBegin(const char *name, SaveFile *file);
// Writes all n bytes at the position of fd; answers 0 or an errno value.
int saveFileWrite(SaveFile *file, const void *bytes, size_t n);
// Completes the save. Replace: flushes the temporary, gives it the old file's
// permissions and owner, renames it over the target and flushes the folder.
// InPlace: cuts the file at the position reached and flushes it. Stream:
// closes. Answers 0 or an errno value; a replacement that fails is removed
// and leaves the old file as it was. Nothing stays open either way.
int saveFileCommit(SaveFile *file);
// Gives up: closes what is open and removes the temporary. errno is kept.
void saveFileAbandon(SaveFile *file);

} // namespace qx
