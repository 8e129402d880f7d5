// The object-stream engine on small test schemas: the stream form of every
// type code, version filters, byte-order conversion, the result codes of the
// walk, and counts from the stream that the rest of the stream cannot fill.

#include "persist/nxo.h"
#include "persist/nxo_build.h"

#include "persist/leak_check.h"
#include "persist/nxo_support.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace qx {
namespace {

// Runs the engine over small schemas and compares streams and records with values worked out by
// hand. A filled record is written, its bytes are held against a separately built stream, and a
// fresh record is read back. Later tests damage that stream, the schema or the supply of memory at
// known places. Records that were read own pointer blocks and must go through releaseRec, or the
// base fixture reports leaks; the filled record borrows its storage and must not be released that
// way.
struct Node {
  int16_t value;
  Node *next;
};

// Takes 12 bytes in the stream, 4 + 8. Where doubles are aligned to 8 it takes 16 in memory, so
// the two sizes must not be mixed up when working out stream offsets.
struct Part {
  int32_t a;
  double b;
};

// The members from shorts to grid follow each other without padding, 42 bytes in all, which lets a
// test compare them with one memcmp. A member added among them has to keep that true.
struct Rec {
  int16_t shorts[2];
  int32_t word;
  double real;
  int16_t rect[4];
  char text[6];
  int16_t grid[3][2];
  Part *part;
  VarTable *table; // of Part records
  Node *list;
  int16_t later;   // Since 5
  int16_t earlier; // Until 5
  int16_t hidden;  // transient
};

// Offsets inside a construct count from its own element, so fields of the part and table use P and
// fields of a list node use N, not R.
#define R(m) static_cast<uint32_t>(offsetof(Rec, m))
#define P(m) static_cast<uint32_t>(offsetof(Part, m))
#define N(m) static_cast<uint32_t>(offsetof(Node, m))

// The last number of a group, record pointer, table or list is how many descriptors it spans,
// itself included: the part has 3, itself and two fields. Adding an inner field means raising that
// number, or the field is taken as one of the enclosing record.
constexpr FieldDescriptor kRecSchema[] = {
    nxoInt16s(R(shorts), 2),
    nxoInt32s(R(word), 1),
    nxoDoubles(R(real), 1),
    nxoRects(R(rect), 1),
    nxoBytes(R(text), 6),
    nxoCheckPoint(0x5A5B),
    nxoGroup(R(grid), 3, 2 * sizeof(int16_t), 2),
    nxoInt16s(0, 2),
    nxoRecordPtr(R(part), sizeof(Part), 3),
    nxoInt32s(P(a), 1),
    nxoDoubles(P(b), 1),
    nxoTable(R(table), sizeof(Part), 3),
    nxoInt32s(P(a), 1),
    nxoDoubles(P(b), 1),
    nxoList(R(list), sizeof(Node), 3),
    nxoInt16s(N(value), 1),
    nxoNextLink(N(next)),
    nxoInt16s(R(later), 1, nxoSince(5)),
    nxoInt16s(R(earlier), 1, nxoUntil(5)),
    nxoInt16s(R(hidden), 1, kNxoNotStored),
};
// Both ends of the range are inclusive, hence the size less 1.
constexpr SchemaRange kRec{0, static_cast<int32_t>(std::size(kRecSchema)) - 1, kRecSchema};
static_assert(nxoWellFormed(kRec, sizeof(Rec)));

// Frees what a read allocated, also after a read that failed halfway, because fields not reached
// are still null. The record must have started as Rec{}.
void releaseRec(Rec &r) {
  if (r.part) FreePtr(r.part);
  if (r.table) VarTableFree(&r.table);
  for (Node *n = r.list; n;) {
    // The link is taken before the node is freed, since it lies in the node.
    Node *next = n->next;
    FreePtr(n);
    n = next;
  }
  // Leaves no pointer to a freed block, so a second call does nothing.
  r = Rec{};
}

class Engine : public LeakCheck {
protected:
  // Hands out the bytes also when the walk fails, so a test can see how far it came.
  int16_t write(const SchemaRange &range, void *record, uint16_t version, Bytes *out) {
    RamBytes ram;
    TypeOps ops;
    nxoInitTypeOps(&ops, version, 2);
    int16_t result = nxoWriteRange(ram.stream(), &ops, record, range);
    *out = ram.bytes();
    return result;
  }
  int16_t read(const SchemaRange &range, void *record, uint16_t version, const Bytes &bytes,
               int16_t byteOrder = 2, int32_t *position = nullptr) {
    RamBytes ram(bytes);
    TypeOps ops;
    nxoInitTypeOps(&ops, version, byteOrder);
    // Taken after the RAM file and its stream exist, so their own blocks are not counted. The
    // serial is used and not the count of live blocks, since it also shows blocks that were freed
    // again.
    const int32_t serial = memoryStats().pointerSerial;
    int16_t result = nxoReadRange(ram.stream(), &ops, record, range);
    blocksAllocated = memoryStats().pointerSerial - serial;
    if (position) *position = streamTell(ram.stream());
    return result;
  }
  int32_t blocksAllocated = 0; // pointer blocks the last read allocated
};

// A record with every construct filled: a part, a table of two parts and a
// list of two nodes.
struct FullRec {
  Rec rec{};
  Node second{};
  Node first{};
  // Room for the table header with two records straight behind it, the layout that the copy to t +
  // 1 below relies on.
  unsigned char table[sizeof(VarTable) + 2 * sizeof(Part)];
  // The record points to members of this same object, so a FullRec must not be copied: the copy's
  // list and table would still lead to the original.
  FullRec() {
    rec.shorts[0] = 0x0102, rec.shorts[1] = -2;
    rec.word = 0x0A0B0C0D;
    rec.real = -1.5;
    rec.rect[0] = 1, rec.rect[1] = 2, rec.rect[2] = 3, rec.rect[3] = 4;
    // Contains a zero byte in the middle, so a field stored as a C string instead of six bytes
    // would be noticed.
    std::memcpy(rec.text, "ab\0cd", 6);
    for (int i = 0; i < 3; ++i) rec.grid[i][0] = int16_t(10 + i), rec.grid[i][1] = int16_t(20 + i);
    // Static, because the record keeps its address after the constructor has returned.
    static Part part{7, 0.25};
    rec.part = &part;
    auto *t = reinterpret_cast<VarTable *>(table);
    *t = {sizeof(Part), 1, 2, 2};
    Part parts[2] = {{-1, 2.0}, {3, -4.0}};
    std::memcpy(t + 1, parts, sizeof parts);
    rec.table = t;
    first = {100, &second};
    second = {200, nullptr};
    rec.list = &first;
    rec.later = 55;
    rec.earlier = 66;
    rec.hidden = 77;
  }
};

// Little-endian pieces of an expected stream.
struct Expect {
  Bytes b;
  // Copies the number as it lies in memory, so the result is little-endian on a little-endian
  // host. The width comes from T, which is why callers spell out int16_t or uint32_t for each
  // value.
  template <typename T> Expect &n(T v) {
    unsigned char x[sizeof(T)];
    std::memcpy(x, &v, sizeof x);
    b.insert(b.end(), x, x + sizeof x);
    return *this;
  }
  Expect &raw(const char *s, size_t len) {
    b.insert(b.end(), s, s + len);
    return *this;
  }
};

// Writes out the expected layout: a 2-byte presence value before the part, a 4-byte count before
// the table's records, and a 2-byte flag before each list node with a 0 at the end. The link field
// itself adds no bytes. The version limit takes 5 on the since side and excludes it on the until
// side, so both versions give 98 bytes.
Bytes fullStream(uint16_t version) {
  Expect e;
  e.n(int16_t{0x0102}).n(int16_t{-2}).n(int32_t{0x0A0B0C0D}).n(-1.5);
  e.n(int16_t{1}).n(int16_t{2}).n(int16_t{3}).n(int16_t{4});
  e.raw("ab\0cd", 6).n(uint16_t{0x5A5B});
  for (int i = 0; i < 3; ++i) e.n(int16_t(10 + i)).n(int16_t(20 + i));
  e.n(int16_t{1}).n(int32_t{7}).n(0.25);                                       // part present
  e.n(uint32_t{2}).n(int32_t{-1}).n(2.0).n(int32_t{3}).n(-4.0);                // table of two
  e.n(int16_t{1}).n(int16_t{100}).n(int16_t{1}).n(int16_t{200}).n(int16_t{0}); // list
  if (version >= 5) e.n(int16_t{55});
  if (version < 5) e.n(int16_t{66});
  return e.b;
}

TEST_F(Engine, EveryTypeCodeHasItsStreamForm) {
  for (uint16_t version : {4, 5}) {
    SCOPED_TRACE(version);
    FullRec full;
    Bytes out;
    ASSERT_EQ(write(kRec, &full.rec, version, &out), 0);
    EXPECT_EQ(out, fullStream(version));

    Rec back{};
    // The value -9 is neither stored nor a default, so a field that the walk skips can be told
    // from one that it read or cleared.
    back.later = -9, back.earlier = -9, back.hidden = -9;
    int32_t position = 0;
    ASSERT_EQ(read(kRec, &back, version, out, 2, &position), 0);
    EXPECT_EQ(position, static_cast<int32_t>(out.size()));
    EXPECT_EQ(std::memcmp(back.shorts, full.rec.shorts, offsetof(Rec, grid) + sizeof back.grid), 0);
    ASSERT_NE(back.part, nullptr);
    EXPECT_EQ(back.part->a, 7);
    EXPECT_EQ(back.part->b, 0.25);
    ASSERT_EQ(VarTableCount(back.table), 2u);
    // The stream holds just the count and the records of a table, so its step and its capacity
    // come from the reader.
    EXPECT_EQ(back.table->step, 8u);
    EXPECT_EQ(back.table->capacity, 2u);
    EXPECT_EQ(VarTableAt<Part>(back.table, 1)->a, 3);
    EXPECT_EQ(VarTableAt<Part>(back.table, 1)->b, -4.0);
    ASSERT_NE(back.list, nullptr);
    EXPECT_EQ(back.list->value, 100);
    ASSERT_NE(back.list->next, nullptr);
    EXPECT_EQ(back.list->next->value, 200);
    EXPECT_EQ(back.list->next->next, nullptr);
    // A descriptor that is not processed leaves its field as it was.
    EXPECT_EQ(back.later, version >= 5 ? 55 : -9);
    EXPECT_EQ(back.earlier, version < 5 ? 66 : -9);
    EXPECT_EQ(back.hidden, -9);
    releaseRec(back);
  }
}

TEST_F(Engine, AbsentConstructs) {
  Rec empty{};
  Bytes out;
  ASSERT_EQ(write(kRec, &empty, 5, &out), 0);
  // After the 44 bytes of plain fields and check value: presence 0, an empty
  // table's count, a single list flag 0, then `later`.
  const Bytes tail = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The 44 bytes are 4 + 4 + 8 + 8 + 6 + 2 + 12, the grid included; the tail is 2 + 4 + 2 + 2 =
  // 10.
  ASSERT_EQ(out.size(), 44u + tail.size());
  EXPECT_EQ(Bytes(out.begin() + 44, out.end()), tail);

  Rec back{};
  ASSERT_EQ(read(kRec, &back, 5, out), 0);
  EXPECT_EQ(back.part, nullptr);
  ASSERT_NE(back.table, nullptr) << "a field without a table reads back as an empty table";
  EXPECT_EQ(VarTableCount(back.table), 0u);
  EXPECT_EQ(back.list, nullptr);
  releaseRec(back);
}

TEST_F(Engine, AnyNonZeroPresenceMeansPresent) {
  FullRec full;
  Bytes bytes = fullStream(5);
  bytes[44] = 7; // the part's presence value
  Rec back{};
  ASSERT_EQ(read(kRec, &back, 5, bytes), 0);
  ASSERT_NE(back.part, nullptr);
  EXPECT_EQ(back.part->a, 7);
  releaseRec(back);
}

// Byte order 1 reverses every number; a rectangle also has its first and
// second, and its third and fourth value exchanged; byte strings stay.
TEST_F(Engine, ByteOrderOneConvertsEveryNumber) {
  struct Small {
    int16_t s;
    int32_t w;
    double d;
    int16_t rect[4];
    char text[4];
  };
  // Static, because a constexpr range may hold the address of an object only if that object has
  // static storage.
  static constexpr FieldDescriptor schema[] = {
      nxoInt16s(offsetof(Small, s), 1),   nxoInt32s(offsetof(Small, w), 1),
      nxoDoubles(offsetof(Small, d), 1),  nxoRects(offsetof(Small, rect), 1),
      nxoBytes(offsetof(Small, text), 4), nxoCheckPoint(0x0102),
  };
  constexpr SchemaRange range{0, 5, schema};
  static_assert(nxoWellFormed(range, sizeof(Small)));
  const Bytes bytes = {0x12, 0x34, 1, 2, 3, 4, 0x3F, 0xF8, 0,   0,   0,   0,   0, 0,
                       1,    2,    3, 4, 5, 6, 7,    8,    'a', 'b', 'c', 'd', 1, 2};
  // Only order 1 converts; 0, 2 and 3 take the bytes as they are. The check value then reads as
  // 0x0201 and not 0x0102, and as it comes last, the fields before it are filled in spite of the
  // failure.
  for (int16_t order : {1, 0, 2, 3}) {
    SCOPED_TRACE(order);
    Small s{};
    ASSERT_EQ(read(range, &s, 8, bytes, order), order == 1 ? 0 : kNxoCheckFailed);
    if (order == 1) {
      EXPECT_EQ(s.s, 0x1234);
      EXPECT_EQ(s.w, 0x01020304);
      EXPECT_EQ(s.d, 1.5);
      // The bytes 1, 2, 3, 4 first become 0x0102 and 0x0304 and are then exchanged, so the first
      // value is 0x0304.
      EXPECT_EQ(s.rect[0], 0x0304);
      EXPECT_EQ(s.rect[1], 0x0102);
      EXPECT_EQ(s.rect[2], 0x0708);
      EXPECT_EQ(s.rect[3], 0x0506);
    } else {
      EXPECT_EQ(s.s, 0x3412);
      EXPECT_EQ(s.w, 0x04030201);
      EXPECT_EQ(s.rect[0], 0x0201);
      EXPECT_EQ(s.rect[3], 0x0807);
    }
    EXPECT_EQ(std::memcmp(s.text, "abcd", 4), 0);
  }
}

TEST_F(Engine, CheckValueMismatch) {
  Bytes bytes = fullStream(5);
  // Byte 30 is the low byte of the check value, after 4 + 4 + 8 + 8 + 6 bytes of fields, so 0x5A5C
  // is read where 0x5A5B is wanted.
  bytes[30] = 0x5C;
  Rec back{};
  int32_t position = 0;
  EXPECT_EQ(read(kRec, &back, 5, bytes, 2, &position), kNxoCheckFailed);
  EXPECT_EQ(position, 32) << "the walk stops at the check value";
  EXPECT_EQ(back.part, nullptr);
}

TEST_F(Engine, TypeCodesOutsideTheRangeOrWithoutHandlers) {
  struct Case {
    int8_t code;
    int16_t result;
  };
  // Two failures are told apart: a code outside the range, such as 0, 1 or -36, and one inside it
  // that has no handler, such as -33.
  const Case cases[] = {{0, kNxoBadTypeCode},   {1, kNxoBadTypeCode},    {127, kNxoBadTypeCode},
                        {-36, kNxoBadTypeCode}, {-128, kNxoBadTypeCode}, {-1, kNxoNoHandler},
                        {-4, kNxoNoHandler},    {-11, kNxoNoHandler},    {-33, kNxoNoHandler}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int{c.code});
    int16_t values[2] = {0x1111, 0x2222};
    // A good field, the bad one (also inside a group), and a field after it.
    FieldDescriptor schema[] = {nxoInt16s(0, 1), nxoGroup(2, 1, 2, 2), nxoInt16s(0, 1),
                                nxoInt16s(2, 1)};
    // Index 2 is the descriptor inside the group. The schema is a plain local array so that its
    // code can be changed in each round.
    schema[2].type = c.code;
    const SchemaRange range{0, 3, schema};
    Bytes out;
    EXPECT_EQ(write(range, values, 8, &out), c.result);
    EXPECT_EQ(out, (Bytes{0x11, 0x11})) << "the walk stops at the bad descriptor";
    EXPECT_EQ(read(range, values, 8, Bytes{0x33, 0x33, 0x44, 0x44}), c.result);
    EXPECT_EQ(values[0], 0x3333);
    // The second value lies behind the bad descriptor both in the group and after it, so it must
    // keep its old content.
    EXPECT_EQ(values[1], 0x2222);
  }
}

TEST_F(Engine, EmptyRangeDoesNothing) {
  int16_t value = 5;
  // The last index lies before the first, which makes the range empty; the record is not touched
  // even with no bytes to read.
  const SchemaRange range{1, 0, kRecSchema};
  Bytes out;
  EXPECT_EQ(write(range, &value, 8, &out), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(read(range, &value, 8, Bytes{}), 0);
}

TEST_F(Engine, ListElementWithoutNextLink) {
  static constexpr FieldDescriptor schema[] = {nxoList(0, sizeof(Node), 2),
                                               nxoInt16s(offsetof(Node, value), 1)};
  constexpr SchemaRange range{0, 1, schema};
  static_assert(!nxoWellFormed(range, sizeof(Node *)));
  Node node{9, nullptr};
  Node *head = &node;
  Bytes out;
  EXPECT_EQ(write(range, &head, 8, &out), kNxoNoLink);
  // The flag and the value are written before the missing link is noticed, because the link is
  // needed to go on to the next element.
  EXPECT_EQ(out, (Bytes{1, 0, 9, 0}));

  Node *back = nullptr;
  // A complete second element follows in the stream, but without a link there is no place to
  // attach it, so the walk ends after the first.
  EXPECT_EQ(read(range, &back, 8, Bytes{1, 0, 9, 0, 1, 0, 8, 0, 0, 0}), kNxoNoLink);
  ASSERT_NE(back, nullptr) << "the element read so far stays in the field";
  EXPECT_EQ(back->value, 9);
  EXPECT_EQ(back->next, nullptr);
  FreePtr(back);
}

// An element whose link field comes before a list of its own: the inner list
// must not take the place of the element's link.
TEST_F(Engine, ListInsideAListElement) {
  struct Outer {
    Outer *next;
    int16_t tag;
    Node *inner;
  };
  static constexpr FieldDescriptor schema[] = {
      nxoList(0, sizeof(Outer), 6),        nxoNextLink(offsetof(Outer, next)),
      nxoInt16s(offsetof(Outer, tag), 1),  nxoList(offsetof(Outer, inner), sizeof(Node), 3),
      nxoInt16s(offsetof(Node, value), 1), nxoNextLink(offsetof(Node, next)),
  };
  constexpr SchemaRange range{0, 5, schema};
  static_assert(nxoWellFormed(range, sizeof(Outer *)));
  Node b2{22, nullptr}, b1{21, &b2}, a2{12, nullptr}, a1{11, &a2};
  Outer b{nullptr, 2, &b1}, a{&b, 1, &a1};
  Outer *head = &a;
  Bytes out;
  // The outer link stands first in the schema, yet the flag for the next outer element comes after
  // the whole current one: flag, tag 1, then the inner list 11, 12 and its 0, and then the flag of
  // the element with tag 2.
  ASSERT_EQ(write(range, &head, 8, &out), 0);
  EXPECT_EQ(out, (Bytes{1, 0, 1, 0, 1, 0, 11, 0, 1, 0, 12, 0, 0, 0, //
                        1, 0, 2, 0, 1, 0, 21, 0, 1, 0, 22, 0, 0, 0, 0, 0}));

  Outer *back = nullptr;
  ASSERT_EQ(read(range, &back, 8, out), 0);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->next, nullptr);
  EXPECT_EQ(back->tag, 1);
  EXPECT_EQ(back->next->tag, 2);
  EXPECT_EQ(back->next->next, nullptr);
  // An inner list has to go before its outer element, which holds the head of that list.
  for (Outer *o = back; o;) {
    for (Node *n = o->inner; n;) {
      Node *next = n->next;
      FreePtr(n);
      n = next;
    }
    Outer *next = o->next;
    FreePtr(o);
    o = next;
  }
}

// Counts, presence values and list flags that the rest of the stream cannot
// fill fail with 5 before anything is allocated.
TEST_F(Engine, CountsBeyondTheStreamAllocateNothing) {
  const Bytes full = fullStream(5);
  // Patches first and cuts afterwards, so an offset is one in the full stream.
  auto patched = [&](size_t at, std::initializer_list<unsigned char> bytes, size_t cut) {
    Bytes b = full;
    for (unsigned char v : bytes) b.at(at++) = v;
    b.resize(cut);
    return b;
  };
  // Stream offsets: presence 44, table count 58, list flags 86, 90 and 94.
  struct Case {
    const char *what;
    Bytes bytes;
    int blocks; // pointer blocks allocated by the read
  };
  // The blocks follow the order of the walk: part 1, table 2, first node 3. A count of 3 needs 36
  // bytes from byte 62, but a stream one byte short, 97, leaves 35. The cuts at 89 and 93 leave
  // one of the two value bytes a node needs.
  const Case cases[] = {
      {"presence with 11 of 12 record bytes", patched(44, {1, 0}, 57), 0},
      {"table count beyond the rest", patched(58, {3, 0, 0, 0}, full.size() - 1), 1},
      {"table count of all ones", patched(58, {255, 255, 255, 255}, full.size()), 1},
      {"table count above 65535", patched(58, {0, 0, 1, 0}, full.size()), 1},
      {"first list flag at the end", patched(86, {1, 0}, 89), 2},
      {"second list flag at the end", patched(90, {1, 0}, 93), 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Rec back{};
    int32_t position = 0;
    EXPECT_EQ(read(kRec, &back, 5, c.bytes, 2, &position), QX_ERR_SHORT_READ);
    EXPECT_EQ(blocksAllocated, c.blocks);
    EXPECT_LE(position, static_cast<int32_t>(c.bytes.size()));
    if (c.blocks == 3) {
      ASSERT_NE(back.list, nullptr);
      EXPECT_EQ(back.list->next, nullptr) << "the element whose flag failed ends the list";
    }
    releaseRec(back);
  }
}

TEST_F(Engine, TablesUpTo65535Records) {
  static constexpr FieldDescriptor schema[] = {nxoTable(0, 4, 2), nxoInt32s(0, 1)};
  constexpr SchemaRange range{0, 1, schema};
  for (uint32_t n : {65535u, 65536u}) {
    SCOPED_TRACE(n);
    // The stream really holds all n records, so the larger count can fail on the limit of 65535
    // alone and not on missing bytes.
    Bytes bytes(4 + size_t{n} * 4, 0);
    std::memcpy(bytes.data(), &n, 4);
    // The last byte is the top byte of the last record, giving 0x7F000000; finding it shows that
    // the records were read to the end.
    bytes.back() = 0x7F;
    VarTable *table = nullptr;
    EXPECT_EQ(read(range, &table, 8, bytes), n <= 65535 ? 0 : QX_ERR_SHORT_READ);
    EXPECT_EQ(VarTableCount(table), n <= 65535 ? n : 0u);
    if (table) {
      EXPECT_EQ(*VarTableAt<int32_t>(table, n - 1), 0x7F000000);
      VarTableFree(&table);
    }
  }
}

TEST_F(Engine, OutOfMemoryAtEveryAllocation) {
  FullRec full;
  Bytes bytes;
  ASSERT_EQ(write(kRec, &full.rec, 5, &bytes), 0);
  int failing = 0;
  // Moves the failure one allocation further in each round and ends with the first read that met
  // none, so a new allocation in the engine is covered without changing the loop.
  for (int32_t n = 1;; ++n) {
    RamBytes ram(bytes);
    const int32_t blocks = memoryStats().pointerCount;
    TypeOps ops;
    nxoInitTypeOps(&ops, 5, 2);
    Rec back{};
    // Set after the RAM stream is open, so the failure falls in the read and not in the
    // preparation.
    memFailAfter(n);
    int16_t result = nxoReadRange(ram.stream(), &ops, &back, kRec);
    const bool failed = memFailures() > 0;
    memFailAfter(0);
    releaseRec(back);
    // Releasing the record must be enough after a failure at any point: what was allocated before
    // it has to be reachable from the record or already freed.
    EXPECT_EQ(memoryStats().pointerCount, blocks) << "allocation " << n;
    if (!failed) {
      EXPECT_EQ(result, 0);
      break;
    }
    ++failing;
    EXPECT_EQ(result, QX_ERR_NO_MEMORY) << "allocation " << n;
  }
  EXPECT_GE(failing, 4) << "part, table and two nodes";
}

// A short write of a number answers 5, of a byte string 21.
TEST_F(Engine, ShortWrites) {
  char name[] = "/tmp/qx_nxo_short_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  struct Case {
    FieldDescriptor d;
    int16_t result;
  };
  const Case cases[] = {{nxoInt16s(0, 1), QX_ERR_SHORT_READ},  {nxoInt32s(0, 1), QX_ERR_SHORT_READ},
                        {nxoDoubles(0, 1), QX_ERR_SHORT_READ}, {nxoRects(0, 1), QX_ERR_SHORT_READ},
                        {nxoCheckPoint(3), QX_ERR_SHORT_READ}, {nxoBytes(0, 8), QX_ERR_INCOMPLETE}};
  for (const Case &c : cases) {
    Stream readOnly{};
    // Opened on a disk file with mode 0, under which the writes below fail, though RAM files
    // opened with the same mode accept them.
    ASSERT_EQ(streamOpen(&readOnly, name, 0), 0);
    TypeOps ops;
    nxoInitTypeOps(&ops, 8, 2);
    // Eight bytes, enough for the largest of the cases: a double, a rectangle of four int16_t or
    // the byte string of 8.
    double value = 1.0;
    const SchemaRange range{0, 0, &c.d};
    EXPECT_EQ(nxoWriteRange(&readOnly, &ops, &value, range), c.result) << int{c.d.type};
    streamClose(&readOnly);
  }
  std::remove(name);
}

} // namespace
} // namespace qx
