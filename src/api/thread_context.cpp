/*
 * Holds one context per thread, so callers on different threads share none.
 */
#include "api/thread_context.h"

namespace qx {

namespace {
thread_local ShadingContext callingContext;
} // namespace

ShadingContext &callingThreadContext() {
  return callingContext;
}

} // namespace qx
