// The texture schema: header, version block and texture body, with the
// element schema of a colour layer and the record schema of a colour-map span.
// One descriptor a line, bound to the fields of the texture records by their
// offsets; the comment is the field or fields a descriptor covers.

#include "colormap/colormap.h"
#include "persist/nxo.h"
#include "persist/nxo_build.h"

#include <cstddef>
#include <iterator>

namespace qx {
namespace {

#define QX_T(member) static_cast<uint32_t>(offsetof(Texture, member))
#define QX_L(member) static_cast<uint32_t>(offsetof(ColorLayer, member))
#define QX_S(member) QX_T(sample.member)

// Bytes from the first to the end of the last of neighbouring fields, for the
// descriptors that cover several of them with one array.
#define QX_RUN(Record, first, last, bytes)                                                         \
  static_assert(offsetof(Record, last) + sizeof(Record::last) - offsetof(Record, first) ==         \
                    (bytes),                                                                       \
                "fields " #first " .. " #last " are not one run of " #bytes " bytes")

constexpr NxoFilter T = kNxoNotStored;
constexpr NxoFilter kSince7 = nxoSince(7);
constexpr int32_t kLayerBytes = sizeof(ColorLayer);
constexpr int32_t kSpanBytes = sizeof(ColorSpan);
constexpr uint32_t kMatrixRow = 4 * sizeof(double);

// clang-format off
constexpr FieldDescriptor kTextureSchema[] = {
    // ---- header: magic, revision, byte order
    nxoBytes(0, 10),
    // ---- version block: schema version, 0, 1; the check value from revision 1 on
    nxoInt16s(0, 3),
    nxoCheckPoint(kNxoCheckValue, nxoSince(1)),
    // ---- texture body
    nxoBytes(QX_T(label), 32),
    // sample: the transient evaluation block
    nxoInt16s(QX_S(width), 2, T),                 // width, height
    nxoDoubles(QX_S(stepX), 2, T),                // stepX, stepY
    nxoInt16s(QX_S(pixelStep), 1, T),
    nxoDoubles(QX_S(originX), 2, T),              // originX, originY
    nxoInt16s(QX_S(column), 2, T),                // column, row
    nxoRects(QX_S(bevelRect), 1, T),
    nxoInt16s(QX_S(bevelSize), 1, T),
    nxoDoubles(QX_S(shadingPoint), 13, T),        // shadingPoint .. layerColor
    nxoRecordPtr(QX_S(currentLayer), kLayerBytes, 1, T),
    nxoRecordPtr(QX_S(reserved), 0, 1, T),
    nxoRecordPtr(QX_S(renderState), 0, 1, T),
    nxoGroup(QX_S(layerMatrix.m), 4, kMatrixRow, 2),
      nxoDoubles(0, 4, T),
    nxoGroup(QX_S(layerMatrix.inverse), 4, kMatrixRow, 2),
      nxoDoubles(0, 4, T),
    nxoGroup(QX_S(bumpMatrix.m), 4, kMatrixRow, 2),
      nxoDoubles(0, 4, T),
    nxoGroup(QX_S(bumpMatrix.inverse), 4, kMatrixRow, 2),
      nxoDoubles(0, 4, T),
    nxoInt16s(QX_T(layerCount), 1),
    // the colour layers
    nxoList(QX_T(layers), kLayerBytes, 36),
      nxoBytes(QX_L(name), 32),
      nxoInt16s(QX_L(kind), 3),                   // kind, transferMode, reserved1
      nxoTable(QX_L(colorMap), kSpanBytes, 2),
        nxoDoubles(0, 10),                        // locations, left colour, right colour
      nxoInt16s(QX_L(autoColorMode), 3),          // autoColorMode, reserved2, autoColorFlag
      nxoDoubles(QX_L(foreColor), 17),            // foreColor .. translate
      nxoInt16s(QX_L(variation), 1),
      nxoDoubles(QX_L(magnification), 7),         // magnification .. extraParams
      nxoInt16s(QX_L(washType), 2),               // washType, reserved3
      nxoBytes(QX_L(pictureFile), 128),
      nxoTable(QX_L(hostTableA), 4, 2),
        nxoInt32s(0, 1),
      nxoInt16s(QX_L(pictureMapping), 1, kSince7),
      nxoInt16s(QX_L(layerOption), 1),
      nxoBytes(QX_L(hostText64A), 64),
      nxoInt16s(QX_L(hostShortA), 3),
      nxoBytes(QX_L(hostText64B), 64),
      nxoInt16s(QX_L(hostShortB), 1),
      nxoBytes(QX_L(hostText128A), 128),
      nxoTable(QX_L(hostTableB), 4, 2),
        nxoInt32s(0, 1),
      nxoRecordPtr(QX_L(hostTransientA), 0, 1, T),
      nxoTable(QX_L(hostTableC), 4, 2),
        nxoInt32s(0, 1),
      nxoInt16s(QX_L(hostShortC), 1),
      nxoBytes(QX_L(hostText64C), 64),
      nxoInt16s(QX_L(hostShortD), 1),
      nxoBytes(QX_L(hostText128B), 128),
      nxoTable(QX_L(hostTableD), 4, 2),
        nxoInt32s(0, 1),
      nxoRecordPtr(QX_L(hostTransientB), 0, 1, T),
      nxoDoubles(QX_L(userValues), 5),            // userValues, tiling, reserved4
      nxoInt16s(QX_L(hostHandle), 1, T),
      nxoNextLink(QX_L(next)),
      nxoInt32s(QX_L(reserved5), 1, T),
    // the bump layer
    nxoBytes(QX_T(bump.name), 32),
    nxoInt16s(QX_T(bump.kind), 1),
    nxoDoubles(QX_T(bump.rotation), 15),          // rotation .. phase
    nxoInt16s(QX_T(bump.hostShortA), 2),
    nxoBytes(QX_T(bump.hostText64), 64),
    nxoInt16s(QX_T(bump.hostShortB), 1),
    nxoBytes(QX_T(bump.hostText128), 128),
    nxoTable(QX_T(bump.hostTableA), 4, 2),
      nxoInt32s(0, 1),
    nxoRecordPtr(QX_T(bump.hostTransient), 0, 1, T),
    nxoInt16s(QX_T(bump.hostShortC), 1, kSince7),
    nxoBytes(QX_T(bump.pictureFile), 128, kSince7),
    nxoTable(QX_T(bump.hostTableB), 4, 2, kSince7),
      nxoInt32s(0, 1, kSince7),
    nxoInt16s(QX_T(bump.pictureMapping), 1, kSince7),
    nxoDoubles(QX_T(bump.userValues), 5),         // userValues, tiling, reserved
    // the lights and the lighting
    nxoInt16s(QX_T(lights[0].state), 2),          // state, type
    nxoDoubles(QX_T(lights[0].location), 11),     // location .. randomness
    nxoInt16s(QX_T(lights[1].state), 2),
    nxoDoubles(QX_T(lights[1].location), 11),
    nxoInt16s(QX_T(lights[2].state), 2),
    nxoDoubles(QX_T(lights[2].location), 15),     // location .. randomness, ambient .. metallicity
    nxoInt32s(QX_T(lightingReserved), 1, T),
    // geometry, names and host data
    nxoInt16s(QX_T(geometryType), 1),
    nxoDoubles(QX_T(bevelWidth), 1),
    nxoInt16s(QX_T(hostShortA), 1),
    nxoBytes(QX_T(name), 64),                     // name, lightingName
    nxoInt16s(QX_T(hostShortB), 1),
    nxoBytes(QX_T(hostText128), 128),
    nxoTable(QX_T(hostTable), 4, 2),
      nxoInt32s(0, 1),
    nxoRecordPtr(QX_T(hostTransient), 0, 1, T),
    nxoInt16s(QX_T(textureOption), 3),            // textureOption, layerViewMode, currentLayerIndex
    nxoRecordPtr(QX_T(reserved[0]), 0, 1, T),
    nxoRecordPtr(QX_T(reserved[1]), 0, 1, T),
    nxoRecordPtr(QX_T(reserved[2]), 0, 1, T),
    nxoRecordPtr(QX_T(reserved[3]), 0, 1, T),
};
// clang-format on

// 1 header + 2 version block; body: label, 19 sample, layerCount, 36 of the
// layer list, 16 bump, 6 lights, 15 after them.
static_assert(std::size(kTextureSchema) == 97);

constexpr int32_t kBodyFirst = 3;
constexpr int32_t kBodyLast = static_cast<int32_t>(std::size(kTextureSchema)) - 1;

static_assert(nxoWellFormed(kTextureSchema, 0, 0, 10));
static_assert(nxoWellFormed(kTextureSchema, 1, 2, 3 * sizeof(uint16_t)));
static_assert(nxoWellFormed(kTextureSchema, kBodyFirst, kBodyLast, sizeof(Texture)));

// The arrays that cover several fields, and the two descriptors that cross
// from one record into the next.
QX_RUN(SampleState, width, height, 4);
QX_RUN(SampleState, stepX, stepY, 16);
QX_RUN(SampleState, originX, originY, 16);
QX_RUN(SampleState, column, row, 4);
QX_RUN(SampleState, shadingPoint, layerColor, 104);
QX_RUN(ColorLayer, kind, reserved1, 6);
QX_RUN(ColorLayer, autoColorMode, autoColorFlag, 6);
QX_RUN(ColorLayer, foreColor, translate, 136);
QX_RUN(ColorLayer, magnification, extraParams, 56);
QX_RUN(ColorLayer, washType, reserved3, 4);
QX_RUN(ColorLayer, userValues, reserved4, 40);
QX_RUN(BumpLayer, rotation, phase, 120);
QX_RUN(BumpLayer, userValues, reserved, 40);
QX_RUN(Light, state, type, 4);
QX_RUN(Light, location, randomness, 88);
QX_RUN(Texture, name, lightingName, 64);
QX_RUN(Texture, textureOption, currentLayerIndex, 6);
static_assert(offsetof(Texture, ambient) == QX_T(lights[2].location) + 11 * sizeof(double) &&
                  offsetof(Texture, metallicity) == offsetof(Texture, ambient) + 24,
              "lights[2] and the lighting settings are not one run of 15 doubles");
static_assert(sizeof(ColorSpan) == 80);

// Stream sizes with empty host tables: a layer 894 bytes plus 80 per span, the
// version-8 body 1092 bytes plus the layers, 136 bytes less of bump data in a
// version-6 stream and 2 bytes less per layer.
constexpr int32_t kListIndex = 24;
static_assert(kTextureSchema[kListIndex].type == kNxoList);
static_assert(nxoMinStreamBytes(kTextureSchema, kListIndex + 1, kListIndex + 35, 8) == 894);
static_assert(nxoMinStreamBytes(kTextureSchema, kListIndex + 1, kListIndex + 35, 6) == 892);
static_assert(nxoMinStreamBytes(kTextureSchema, kBodyFirst, kBodyLast, 8) == 1092);
static_assert(nxoMinStreamBytes(kTextureSchema, kBodyFirst, kBodyLast, 6) == 1092 - 136);
static_assert(nxoMinStreamBytes(kTextureSchema, 1, 2, 1) == 8);

#undef QX_RUN
#undef QX_S
#undef QX_L
#undef QX_T

} // namespace

const SchemaRange kNxoHeaderRange{0, 0, kTextureSchema};
const SchemaRange kNxoVersionRange{1, 2, kTextureSchema};
const SchemaRange kNxoTextureBody{kBodyFirst, kBodyLast, kTextureSchema};

} // namespace qx
