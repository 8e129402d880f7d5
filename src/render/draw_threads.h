// The drawing on many threads.
#pragma once

#include "frame/texture.h"
#include "render/draw_engine.h"
#include "render/maps.h"
#include "render/pixmap.h"

#include "qx32100.h"

#include <cstdint>

namespace qx {

// QXE_DrawTextureThreads and QXE_DrawTextureFloat: the whole picture on
// `threads` threads (0: one per core), the calling thread among them, also
// into the values picture when it has pixels. The calling thread reports
// progress as QXE_DrawTextureEx does. Answers a result code.
// With `maps`, the material maps go to the host's buffers band by band (the
// request is checked by the caller).
int16_t drawThreads(Texture *texture, PixMap *map, int16_t step, int16_t interval, int32_t threads,
                    const FloatPicture &out, QXE_ProgressProcEx progress, void *context,
                    const MapRequest *maps = nullptr);

// Cores the process may run on (at least 1): the thread count that 0 asks for.
int32_t availableCores();

// The seed of the generator at the start of sample row `row` of a threaded
// drawing.
uint32_t rowSeed(int32_t row);

// Makes the nth worker thread started from now fail to start (1 = the next
// one, counted over every drawing of the process); 0 turns the hook off. For
// tests.
void threadFailAfter(int32_t n);

} // namespace qx
