// A run of samples evaluated stage by stage gives each sample the colour that
// evaluating it alone gives, bit for bit, and leaves the random generator
// where sample-by-sample evaluation leaves it; a texture whose stages would
// draw in a different order is not evaluated in runs.

#include "library_setup.h"
#include "render/draw_engine.h"
#include "render/evaluate.h"
#include "render/evaluate_run.h"
#include "render/lighting.h"
#include "render/lighting_run.h"
#include "render/pixmap.h"
#include "render/prepare.h"
#include "support/rand.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace qx {
namespace {

// Builds one texture per table entry, evaluates a few rows of it twice and demands identical
// results. For each stretch of samples, every sample first goes through evaluateSample alone, and
// then evaluateRun takes the whole stretch at once. The two paths have their own sample state and
// random generator, both started equal at each row, so a difference in the colours or in the
// generator's next number comes from the evaluation itself. Entries marked as unfit for runs only
// have that answer of evaluatesInRuns checked; their samples are still evaluated alone, with
// nothing to compare.
struct RunCase {
  const char *name;
  void (*build)(Texture *);
  bool inRuns; // whether the drawing may take the texture in runs
};

void layerKind(Texture *t, int16_t kind) {
  GetLayer(t, 0)->kind = kind;
}

// Every colour kind once, with a variance where the kind reads one.
template <int16_t Kind> void oneKind(Texture *t) {
  layerKind(t, Kind);
  GetLayer(t, 0)->variance = 0.4;
}
template <int16_t Bump> void oneBump(Texture *t) {
  layerKind(t, kColorMarble);
  t->bump.kind = Bump;
}
void marbleStreaks(Texture *t) {
  layerKind(t, kColorMarble);
  GetLayer(t, 0)->variation = kMarbleWhispySplotches;
}
// A Solid Color layer that does not simply replace the working colour: half
// transparent and blended, or opaque under a mode that reads it.
template <int16_t Mode, int Alpha10> void solidOver(Texture *t) {
  GetLayer(t, 0)->foreColor = Rgba{0.6, 0.2, 0.9, Alpha10 / 10.0};
  GetLayer(t, 0)->transferMode = Mode;
}
// Marble over a grey Solid Color layer.
void marbleOverSolid(Texture *t) {
  AddLayer(t);
  layerKind(t, kColorMarble);
  GetLayer(t, 0)->transferMode = kTransferBlend50;
  GetLayer(t, 1)->foreColor = Rgba{0.7, 0.7, 0.7, 1.0};
}
void calmClouds(Texture *t) {
  layerKind(t, kColorClouds);
  GetLayer(t, 0)->turbulence = 0.0;
}
// A kind with its Turbulence and Contrast set.
template <int16_t Kind, int Turbulence10, int Contrast10> void kindAt(Texture *t) {
  layerKind(t, Kind);
  GetLayer(t, 0)->turbulence = Turbulence10 / 10.0;
  GetLayer(t, 0)->contrast = Contrast10 / 10.0;
}
void tiledLayer(Texture *t) {
  layerKind(t, kColorWood);
  GetLayer(t, 0)->tiling = 1.0;
}
template <int16_t Kind> void tiledKind(Texture *t) {
  layerKind(t, Kind);
  GetLayer(t, 0)->tiling = 1.0;
  GetLayer(t, 0)->variance = 0.3;
}
void tiledBump(Texture *t) {
  oneBump<kBumpWrinkles>(t);
  t->bump.tiling = 1.0;
}
// A tiled bump lit as one point, under a light that draws.
void tiledWavesRandomLight(Texture *t) {
  oneBump<kBumpWaves>(t);
  t->bump.tiling = 1.0;
  t->lights[1].state = 1;
  t->lights[1].randomness = 0.4;
}
// Three layers, cells among them, under three lights without Randomness,
// metallic.
void layeredLights(Texture *t) {
  AddLayer(t);
  AddLayer(t);
  layerKind(t, kColorGranite);
  GetLayer(t, 0)->transferMode = kTransferBlend50;
  GetLayer(t, 1)->kind = kColorCellular;
  GetLayer(t, 1)->transferMode = kTransferMultiply;
  GetLayer(t, 2)->kind = kColorAgate;
  for (Light &l : t->lights) l.state = 1, l.randomness = 0.0;
  t->metallicity = 0.6;
  t->dullness = 1.0;
  t->bump.kind = kBumpDents;
}
void twoRandomLights(Texture *t) {
  layerKind(t, kColorClouds);
  for (Light &l : t->lights) l.state = 1, l.randomness = 0.2;
  t->bump.kind = kBumpBumps;
}
template <int16_t Geometry> void geometry(Texture *t) {
  oneBump<kBumpWrinkles>(t);
  t->geometryType = Geometry;
}
void currentLayerOnly(Texture *t) {
  AddLayer(t);
  layerKind(t, kColorSpots);
  GetLayer(t, 1)->kind = kColorMarble;
  t->layerViewMode = kViewCurrent;
  t->currentLayerIndex = 1;
}
// Two stages that draw: cells under a randomly lit surface, grain over cells.
void cellsUnderRandomLight(Texture *t) {
  layerKind(t, kColorCellular);
  t->lights[0].randomness = 0.5;
}
void grainOverCells(Texture *t) {
  AddLayer(t);
  layerKind(t, kColorRandomGrain);
  GetLayer(t, 1)->kind = kColorCellular;
}
void cellReliefUnderGrain(Texture *t) {
  layerKind(t, kColorRandomGrain);
  t->bump.kind = kBumpCellular;
}

// The periodic tile of a kind (a bump kind over Marble), tilted so that its
// lattice is no product of axes.
template <int16_t Kind> void periodicKind(Texture *t) {
  kindAt<Kind, 3, 5>(t);
  GetLayer(t, 0)->variance = 0.3;
  GetLayer(t, 0)->rotation = {0, 30, 15};
  QXE_SetPeriodicTile(t, 1);
}
template <int16_t Bump> void periodicBump(Texture *t) {
  oneBump<Bump>(t);
  t->bump.rotation = {20, 0, 10};
  QXE_SetPeriodicTile(t, 1);
}
void periodicSplotches(Texture *t) {
  marbleStreaks(t);
  QXE_SetPeriodicTile(t, 1);
}

const RunCase kCases[] = {
    {"none", oneKind<kColorNone>, true},
    {"solid", oneKind<kColorSolid>, true},
    {"solid_translucent", solidOver<kTransferBlend50, 5>, true},
    {"solid_multiply", solidOver<kTransferMultiply, 10>, true},
    {"solid_clear", solidOver<kTransferReplace, 0>, true},
    {"marble_over_solid", marbleOverSolid, true},
    {"clouds", oneKind<kColorClouds>, true},
    {"calm_clouds", calmClouds, true},
    {"marble", oneKind<kColorMarble>, true},
    {"marble_splotches", marbleStreaks, true},
    {"wood", oneKind<kColorWood>, true},
    {"checkers", oneKind<kColorCheckers>, true},
    {"checkers_soft", kindAt<kColorCheckers, 2, 5>, true},
    {"checkers_hard", kindAt<kColorCheckers, 0, 10>, true},
    {"sines_turbulent", kindAt<kColorSquaredSines, 3, 5>, true},
    {"rings_turbulent", kindAt<kColorSphericalRings, 3, 5>, true},
    {"ridged_turbulent", kindAt<kColorRidgedMultifractal, 8, 3>, true},
    {"powered_turbulent", kindAt<kColorPoweredNoise, 5, 2>, true},
    {"cellular_turbulent", kindAt<kColorCellular, 5, 2>, true},
    {"grain_plain", kindAt<kColorRandomGrain, 0, 7>, true},
    {"spots", oneKind<kColorSpots>, true},
    {"agate", oneKind<kColorAgate>, true},
    {"granite", oneKind<kColorGranite>, true},
    {"wash", oneKind<kColorGradientWash>, true},
    {"sines", oneKind<kColorSquaredSines>, true},
    {"rings", oneKind<kColorSphericalRings>, true},
    {"ridged", oneKind<kColorRidgedMultifractal>, true},
    {"lobes", oneKind<kColorCosineLobes>, true},
    {"powered", oneKind<kColorPoweredNoise>, true},
    {"grain", oneKind<kColorRandomGrain>, true},
    {"cellular", oneKind<kColorCellular>, true},
    {"vector_noise", oneKind<kColorVectorNoise>, true},
    {"tiled_layer", tiledLayer, true},
    {"tiled_agate", tiledKind<kColorAgate>, true},
    {"tiled_checkers", tiledKind<kColorCheckers>, true},
    {"tiled_grain", tiledKind<kColorRandomGrain>, true},
    {"tiled_cellular", tiledKind<kColorCellular>, true},
    {"waves", oneBump<kBumpWaves>, true},
    {"ripples", oneBump<kBumpRipples>, true},
    {"wrinkles", oneBump<kBumpWrinkles>, true},
    {"bumps", oneBump<kBumpBumps>, true},
    {"dents", oneBump<kBumpDents>, true},
    {"cell_relief", oneBump<kBumpCellular>, true},
    {"lobe_relief", oneBump<kBumpCosineLobes>, true},
    {"tiled_bump", tiledBump, true},
    {"tiled_waves_random_light", tiledWavesRandomLight, true},
    {"layered_lights", layeredLights, true},
    {"two_random_lights", twoRandomLights, true},
    {"bevel", geometry<kGeometryBevel>, true},
    {"rounded", geometry<kGeometryRounded>, true},
    {"side_walls", geometry<kGeometrySideWalls>, true},
    {"frame", geometry<kGeometryFrame>, true},
    {"current_layer", currentLayerOnly, true},
    {"cells_random_light", cellsUnderRandomLight, false},
    {"grain_over_cells", grainOverCells, false},
    {"cell_relief_grain", cellReliefUnderGrain, false},
    {"periodic_splotches", periodicSplotches, true},
    {"periodic_clouds", periodicKind<kColorClouds>, true},
    {"periodic_agate", periodicKind<kColorAgate>, true},
    {"periodic_checkers", periodicKind<kColorCheckers>, true},
    {"periodic_ridged", periodicKind<kColorRidgedMultifractal>, true},
    {"periodic_grain", periodicKind<kColorRandomGrain>, true},
    {"periodic_cellular", periodicKind<kColorCellular>, true},
    {"periodic_wood", periodicKind<kColorWood>, true},
    {"periodic_wrinkles", periodicBump<kBumpWrinkles>, true},
    {"periodic_bumps", periodicBump<kBumpBumps>, true},
    {"periodic_dents", periodicBump<kBumpDents>, true},
    {"periodic_cell_relief", periodicBump<kBumpCellular>, true},
};

class EvaluateRun : public testing::TestWithParam<RunCase> {};

// 70 columns: one full run and a short one; rows at the top, inside the bevel
// and in the middle.
TEST_P(EvaluateRun, EachSampleIsTheSampleEvaluatedAlone) {
  constexpr int16_t kWidth = 70, kHeight = 24;
  Texture *texture = QX_AllocTexture();
  PixMap *map = QX_AllocPixMap(kWidth, kHeight);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(map, nullptr);
  GetParam().build(texture);
  // Preparation has to follow build, since it works from the layer settings as they are at that
  // moment; a layer moved afterwards would be evaluated at its old place.
  QX_RenderPrepare(texture, map);
  DrawSetup setup = wholePicture(map, 1, CacheUse::Keep);
  setup.lock = false;
  setUpDrawing(texture, setup);
  ASSERT_EQ(evaluatesInRuns(texture, false), GetParam().inRuns);

  for (int16_t row : {0, 3, 12}) {
    // Both states are copies taken from the texture for each row, so neither path sees what the
    // other, or an earlier row, left behind.
    SampleState runState = texture->sample, aloneState = texture->sample;
    ShadingContext runContext, aloneContext;
    // The same seed on both sides makes the generators comparable; a different one would make
    // every texture that draws fail.
    restartContext(runContext, 77);
    restartContext(aloneContext, 77);
    const double y = texture->sample.originY + row * texture->sample.stepY;
    SampleRun run;
    run.row = row;
    run.y = y;
    run.z = kSampleZ;
    run.v = static_cast<double>(row) / kHeight;
    // x is summed step by step and carries on from one run to the next. Computing it as origin
    // plus column times step could round differently in the last bits, but here both paths receive
    // the very same value.
    double x = texture->sample.originX;
    for (int16_t start = 0; start < kWidth; start = static_cast<int16_t>(start + kSampleRun)) {
      run.n = 0;
      double xs[kSampleRun];
      // Stops at the picture's edge or when the run is full, so the last run of a row may hold
      // fewer than kSampleRun samples.
      for (int16_t c = start; c < kWidth && run.n < kSampleRun; ++c, ++run.n) {
        run.column[run.n] = c;
        run.x[run.n] = xs[run.n] = x;
        run.u[run.n] = static_cast<double>(c) / kWidth;
        // Red changes with the column, so samples mixed up within a run can show in the result:
        // column 9 gives 9 % 7 = 2 and starts from red 0.2, column 10 from 0.3.
        run.colour[run.n] = Rgba{0.1 * (c % 7), 0.3, 0.9, 1.0};
        x = x + texture->sample.stepX;
      }
      Rgba alone[kSampleRun];
      // This loop must come before evaluateRun, which replaces the starting colours in run.colour
      // with its results.
      for (int i = 0; i < run.n; ++i) {
        alone[i] = run.colour[i];
        // evaluateSample finds the pixel's column and row in the state, while evaluateRun gets
        // them from the run.
        aloneState.column = run.column[i];
        aloneState.row = row;
        evaluateSample(texture, aloneState, aloneContext, Point3{xs[i], y, kSampleZ}, kSampleNormal,
                       run.u[i], run.v, &alone[i]);
      }
      if (!GetParam().inRuns) continue;
      evaluateRun(texture, runState, runContext, run);
      for (int i = 0; i < run.n; ++i) {
        // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 count as different, and
        // a NaN matches only a NaN with the same bits.
        ASSERT_EQ(std::memcmp(&run.colour[i], &alone[i], sizeof(Rgba)), 0)
            << "row " << row << " column " << run.column[i];
      }
    }
    if (GetParam().inRuns) {
      // Drawing one more number from each generator shows whether both stand at the same place
      // after the row. The extra draw does no harm, as the next row starts new contexts.
      EXPECT_EQ(qx::rand(runContext.random), qx::rand(aloneContext.random)) << "row " << row;
    }
  }
  QX_RenderCleanup(texture);
  QX_FreePixMap(map);
  QX_FreeTexture(texture);
}

INSTANTIATE_TEST_SUITE_P(Textures, EvaluateRun, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Lighting settings under which black samples of a run may skip their
// diffuse powers, and some under which they may not.
struct LitCase {
  const char *name;
  double dullness, diffuse, randomness, red;
};
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const LitCase kLitCases[] = {
    {"default", 0.75, 0.4, 0.0, 1.0},       {"dull_zero", 0.0, 0.4, 0.0, 1.0},
    {"dull_negative", -0.5, 0.4, 0.0, 1.0}, {"dull_nan", kNaN, 0.4, 0.0, 1.0},
    {"dull_infinite", kInf, 0.4, 0.0, 1.0}, {"diffuse_infinite", 0.75, kInf, 0.0, 1.0},
    {"random", 0.6, 0.5, 0.3, 1.0},         {"random_infinite", 0.6, 0.5, kInf, 1.0},
    {"red_infinite", 0.75, 0.4, 0.0, kInf}, {"red_nan", 0.75, 0.4, 0.0, kNaN},
};

// Black and coloured samples at normals whose diffuse cosine is 0, -0, a
// little above 1, negative, infinite or not a number, lit in a run and one by
// one: the same colours, bit for bit, on the SIMD path in use.
TEST(EvaluateRun, BlackSamplesLitInARunAreLitAsAlone) {
  struct Sample {
    Point3 normal;
    Rgba colour;
  };
  const double big = 1.0 + 4 * std::numeric_limits<double>::epsilon();
  const Point3 normals[] = {{0, 0, 1},       {0.6, 0.8, 0},    {-0.0, 0.0, -0.0},
                            {big, big, big}, {0, 0, -1},       {kInf, 0, 1},
                            {kNaN, 0, 0},    {-0.3, 0.1, 0.9}, {0.2, -0.9, 0.1}};
  const Rgba colours[] = {{0, 0, 0, 1}, {-0.0, 0.0, -0.0, 1}, {0, 0, 0.5, 1}, {0.4, 0.4, 0.4, 1}};
  Texture *texture = QX_AllocTexture();
  ASSERT_NE(texture, nullptr);
  for (const LitCase &c : kLitCases) {
    texture->dullness = c.dullness;
    for (int k = 0; k < 3; ++k) {
      Light &l = texture->lights[k];
      l.state = 1;
      l.diffuse = c.diffuse;
      l.randomness = k == 1 ? c.randomness : 0.0;
      l.color.r = c.red;
    }
    // Level with the points: a diffuse cosine of exactly 0 at the upright normal.
    texture->lights[2].location = {3.0, 4.0, kSampleZ};
    LitRun run;
    Rgba alone[kLitRun];
    ShadingContext runContext, aloneContext;
    restartContext(runContext, 5);
    restartContext(aloneContext, 5);
    run.n = 0;
    for (const Point3 &n : normals)
      for (const Rgba &colour : colours) {
        const int i = run.n++;
        run.qx[i] = 0.5 * i, run.qy[i] = -0.25 * i, run.qz[i] = kSampleZ;
        run.nx[i] = n.x, run.ny[i] = n.y, run.nz[i] = n.z;
        run.r[i] = colour.r, run.g[i] = colour.g, run.b[i] = colour.b;
        for (int k = 0; k < 3; ++k) {
          const Light &l = texture->lights[k];
          if (l.state && l.diffuse > 0.0 && l.randomness > 0.0)
            run.draw[k][i] = (qx::rand(runContext.random) & 0x7FFF) * 3.051850947599719e-05;
        }
        SampleState s = texture->sample;
        s.normal = n;
        s.shadingPoint = Point3{run.qx[i], run.qy[i], run.qz[i]};
        s.layerColor = colour;
        lightSurface(texture, s, aloneContext);
        alone[i] = {clampUnit(s.layerColor.r), clampUnit(s.layerColor.g), clampUnit(s.layerColor.b),
                    0.0};
      }
    lightRun(texture, run);
    for (int i = 0; i < run.n; ++i) {
      const Rgba lit{run.r[i], run.g[i], run.b[i], 0.0};
      EXPECT_EQ(std::memcmp(&lit, &alone[i], sizeof(Rgba)), 0) << c.name << " sample " << i;
    }
  }
  QX_FreeTexture(texture);
}

} // namespace
} // namespace qx
