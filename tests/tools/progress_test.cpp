// The progress bar: what it shows of each stage, that it ends full when the
// work is complete, and that a render reports the writing of the picture as
// well as the drawing.

#include "drawing.h"
#include "library_start.h"
#include "progress.h"
#include "recipe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// The bar waits this long before it first shows.
constexpr auto kPastFirstDraw = std::chrono::milliseconds(250);

// What has been written to a scratch file.
std::string contentOf(FILE *file) {
  std::fflush(file);
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// The last state drawn: the text after the last carriage return, without the
// erase-to-end-of-line code.
std::string lastState(const std::string &text) {
  std::string last = text.substr(text.rfind('\r') + 1);
  size_t code = last.find("\x1b[K");
  return code == std::string::npos ? last : last.erase(code, 3);
}

TEST(ProgressBar, ShowsEachStageAndEndsFull) {
  FILE *out = std::tmpfile();
  {
    qxtex::ProgressBar bar("m.png", true, out);
    bar.setStage("drawing");
    bar.update(10, 100); // too early to show
    EXPECT_EQ(contentOf(out), "");
    std::this_thread::sleep_for(kPastFirstDraw);
    bar.update(97, 100);
    EXPECT_NE(lastState(contentOf(out)).find("m.png drawing ["), std::string::npos);
    EXPECT_NE(lastState(contentOf(out)).find(" 97%  97/100 rows"), std::string::npos);
    // A new stage shows at its first update, without waiting for the redraw.
    bar.setStage("writing");
    bar.update(3, 100);
    EXPECT_NE(lastState(contentOf(out)).find("m.png writing ["), std::string::npos);
    EXPECT_NE(lastState(contentOf(out)).find("  3%  3/100 rows"), std::string::npos);
    bar.complete();
  }
  std::string text = contentOf(out);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::string last = lastState(text.substr(0, text.size() - 1));
  EXPECT_EQ(last.find("m.png ["), 0u) << last;
  EXPECT_NE(last.find("] 100%  100 rows  done in "), std::string::npos) << last;
  std::fclose(out);
}

TEST(ProgressBar, QuickWorkShowsNothing) {
  FILE *out = std::tmpfile();
  {
    qxtex::ProgressBar bar("m.png", true, out);
    bar.update(50, 100);
    bar.complete();
  }
  EXPECT_EQ(contentOf(out), "");
  std::fclose(out);
}

TEST(ProgressBar, StoppedShortErasesItself) {
  FILE *out = std::tmpfile();
  {
    qxtex::ProgressBar bar("m.png", true, out);
    std::this_thread::sleep_for(kPastFirstDraw);
    bar.update(50, 100);
  }
  std::string text = contentOf(out);
  EXPECT_EQ(lastState(text), "");
  EXPECT_EQ(text.find('\n'), std::string::npos);
  std::fclose(out);
}

// The picture writer's rows are followed too: a writer slower than the
// drawing keeps the bar moving until the last row.
TEST(ProgressBar, RenderReportsTheWriting) {
  ASSERT_TRUE(libraryStarted());
  qxtex::TexturePtr texture =
      qxtex::recipeToTexture(qxtex::parseRecipe(R"({"layers": [{"kind": "Marble"}]})", "r"), "r");
  FILE *out = std::tmpfile();
  qxtex::ProgressBar bar("m.png", true, out);
  qxtex::RenderRequest request;
  request.width = 16;
  request.height = 40;
  long rows = 0;
  qxtex::renderTexture(
      texture.get(), request, qxtex::drawingHooks(bar),
      [&](const unsigned char *) {
        ++rows;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      },
      "m.png");
  EXPECT_EQ(rows, 40);
  std::string text = contentOf(out);
  EXPECT_NE(text.find("m.png writing ["), std::string::npos) << text;
  bar.complete();
  EXPECT_NE(lastState(contentOf(out)).find("] 100%  40 rows"), std::string::npos);
  std::fclose(out);
}

} // namespace
