// The handler tables: one row per type code -1..-35, at position -1 - code.
// Codes without a row of handlers are not used by the library's schemas.

#include "persist/nxo_walk.h"

#include <iterator>

namespace qx {
namespace {

// The tables turn a descriptor's type code into the function that moves its field. nxoWalk picks
// the table by direction, and its step indexes it with -1 - code and calls the handler found
// there; a null handler ends the walk with kNxoNoHandler. The function below runs only at compile
// time, to prove that the rows are in the order this indexing needs.
constexpr bool codesInPlace(const NxoTypeHandler *table, int n) {
  for (int i = 0; i < n; ++i)
    if (table[i].type != -1 - i) return false;
  return true;
}

} // namespace

// clang-format off
constexpr NxoTypeHandler kNxoReadFuncs[kNxoTypeCodes] = {
    {-1, nullptr},          {-2, nxoReadInt16s},     {-3, nxoReadInt32s},
    {-4, nullptr},          {-5, nxoReadBytes},      {-6, nullptr},
    {-7, nullptr},          {-8, nullptr},           {-9, nullptr},
    {-10, nxoReadGroup},    {-11, nullptr},          {-12, nxoReadRecordPtr},
    {-13, nullptr},         {-14, nullptr},          {-15, nullptr},
    {-16, nullptr},         {-17, nullptr},          {-18, nullptr},
    {-19, nullptr},         {-20, nxoReadCheckPoint}, {-21, nullptr},
    {-22, nullptr},         {-23, nullptr},          {-24, nullptr},
    {-25, nxoReadDoubles},  {-26, nullptr},          {-27, nullptr},
    {-28, nxoReadRects},    {-29, nullptr},          {-30, nxoNextLink},
    {-31, nullptr},         {-32, nullptr},          {-33, nullptr},
    {-34, nxoReadTable},    {-35, nxoReadList},
};

// The same codes have handlers here as in the read table; a code filled in only one of them would
// end a walk in the other direction with kNxoNoHandler.
constexpr NxoTypeHandler kNxoWriteFuncs[kNxoTypeCodes] = {
    {-1, nullptr},          {-2, nxoWriteInt16s},    {-3, nxoWriteInt32s},
    {-4, nullptr},          {-5, nxoWriteBytes},     {-6, nullptr},
    {-7, nullptr},          {-8, nullptr},           {-9, nullptr},
    {-10, nxoWriteGroup},   {-11, nullptr},          {-12, nxoWriteRecordPtr},
    {-13, nullptr},         {-14, nullptr},          {-15, nullptr},
    {-16, nullptr},         {-17, nullptr},          {-18, nullptr},
    {-19, nullptr},         {-20, nxoWriteCheckPoint}, {-21, nullptr},
    {-22, nullptr},         {-23, nullptr},          {-24, nullptr},
    {-25, nxoWriteDoubles}, {-26, nullptr},          {-27, nullptr},
    {-28, nxoWriteRects},   {-29, nullptr},          {-30, nxoNextLink},
    {-31, nullptr},         {-32, nullptr},          {-33, nullptr},
    {-34, nxoWriteTable},   {-35, nxoWriteList},
};
// clang-format on

static_assert(std::size(kNxoReadFuncs) == 35 && std::size(kNxoWriteFuncs) == 35);
// The lookup never compares a row's type, so a misplaced row would send fields to the wrong
// handler without any error. The size check cannot notice a forgotten row either: the array keeps
// its declared bound and the tail is zero-filled, and type 0 fails here.
static_assert(codesInPlace(kNxoReadFuncs, kNxoTypeCodes));
static_assert(codesInPlace(kNxoWriteFuncs, kNxoTypeCodes));

} // namespace qx
