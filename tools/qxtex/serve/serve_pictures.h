// The pictures of the editor's textures: opened by the server itself,
// beneath its folder (the library opens no picture file of theirs), bounded
// by their headers, and decoded once for every page that shows them.
#pragma once

#include "serve_files.h"

#include "qx32100.h"

#include <cstddef>

namespace qxtex {

// Has texture's pictures opened inside folder (which outlives the texture):
// the final name the library gives (folder and ".BMP" applied) must be a
// regular file beneath the folder, of at most kMaxPictureFileBytes, whose
// header says at most kMaxPicturePixels; anything else is refused and draws
// black with a report. Answers the library's result.
int16_t openPicturesInside(QX_Texture *texture, const ServedFolder &folder);

constexpr size_t kMaxPictureFileBytes = size_t{64} << 20;
// What the decoded pictures kept for later previews may take.
constexpr size_t kDecodedPictureBudget = size_t{192} << 20;

// Installs the process's bytes reader for the pictures openPicturesInside
// answers: texkit's PNG and JPEG readers, held to kMaxPicturePixels, behind
// a cache of decoded pictures (by their bytes) within
// kDecodedPictureBudget, so that a picture shown by many previews is
// decoded once.
void installServedPictureReader();

} // namespace qxtex
