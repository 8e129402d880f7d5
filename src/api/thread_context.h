// The shading context of the thread that calls the library. The serial
// drawings, QX_GetTextureColor, QX_DoLightSample, QX_AutoColor and the start
// of the library run in it, so that its cell caches and random state go on
// from one call to the next as the calls follow each other on that thread.
// The drawing on many threads gives each of its threads a context of its own
// and leaves this one alone.
#pragma once

#include "shading/shading_context.h"

namespace qx {

// The calling thread's context: empty, with the generator as if seeded with
// 0, on the thread's first call; kept until the thread ends.
ShadingContext &callingThreadContext();

} // namespace qx
