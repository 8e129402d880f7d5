// Allocation-failure testing: an operation runs with its nth allocation
// request failing, for n = 1, 2, 3, ... until a run in which no request
// failed (the hook counts pointer blocks, handle blocks, platform blocks and
// the pool's own growth alike). Every run starts from freshly built objects
// and the same random state, and must
//   - answer what the operation answers when memory runs out (or succeed,
//     where the operation copes without the memory),
//   - leave every object it was given, and everything it made, valid and
//     freeable, and
//   - leak nothing: once those are freed, the pointer-block, handle-block and
//     platform-block counts are where they were before the objects were
//     built.
// The loop runs twice: with one request failing, and with every request from
// the nth on failing.
#pragma once

#include "qx32100.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qx::hardening {

// What an operation is given and what it makes; whatever is set here when a
// run ends is checked and freed.
struct World {
  std::string directory; // a temporary directory for files
  QX_Texture *texture = nullptr;
  QX_Texture *other = nullptr;
  QX_PixMap *map = nullptr;
  QX_TextureCookie *cookie = nullptr;
  std::vector<uint8_t> bytes;      // a data block or a file's contents
  std::vector<uint8_t> expected;   // the contents a successful run leaves
  std::string path;                // a file the operation reads or writes
  std::vector<int64_t> numbers;    // what an operation noted before it ran
  std::vector<uint8_t> buffers[2]; // trailing-element buffers
  QX_TrailingElement elements[2]{};
  // Made by the operation:
  QX_Texture *madeTexture = nullptr;
  QX_PixMap *madeMap = nullptr;
  QX_TextureCookie *madeCookie = nullptr;
};

struct Operation {
  const char *name;
  // Builds what the operation is given (the failure hook is off).
  void (*prepare)(World &);
  // The operation itself, under the hook; answers its result.
  int64_t (*run)(World &);
  // Whether the result and the world are what the operation leaves when an
  // allocation failed; `succeeded` the same for a run without failures.
  bool (*failed)(const World &, int64_t result);
  bool (*succeeded)(const World &, int64_t result);
};

struct LoopResult {
  int32_t points = 0; // allocation requests of the run that succeeded
  int32_t runs = 0;   // runs made, the succeeding one included
};

// Runs the loop, files going to `directory`; every broken expectation is a
// test failure naming the operation and n.
LoopResult failEveryAllocation(const Operation &op, bool persistent, const std::string &directory);

// Checks a texture the way a host would use it afterwards: the layer count
// names the layers of the list, colour maps and host tables are intact, and
// the exports that read it work. Adds a test failure naming `what`.
void expectValidTexture(QX_Texture *texture, const std::string &what);

// Trailing elements for a save and a load: ten bytes and two 16-bit values.
void setElements(World &w);

} // namespace qx::hardening
