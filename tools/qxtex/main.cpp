// qxtex: makes textures from a terminal, a script or a build pipeline. Every
// failure is one line on standard error and a non-zero exit status: 1 when the
// work failed (standard output that could not be written included), 2 when the
// command line was wrong, 128 + the signal's number when a signal stopped it
// (130 for Ctrl-C). QX_SIMD in the environment chooses the library's SIMD
// path (scalar, sse4, avx2, avx512); every path draws the same pictures.

#include "commands.h"
#include "drawing.h"
#include "errors.h"
#include "output_file.h"
#include "picture_readers.h"
#include "signals.h"
#include "text.h"

#include "qx32100.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

std::string versionText() {
  int32_t v = QXE_VersionNumber();
  return "qxtex " + std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." +
         std::to_string(v % 100);
}

// The subcommand that was being parsed, for messages.
std::string commandName(CLI::App &app) {
  for (CLI::App *sub : app.get_subcommands()) return "qxtex " + sub->get_name();
  return "qxtex";
}

// QX_SIMD chooses the library's SIMD path (the best this CPU has without
// it, or when it is empty): 0, or kUsage after saying what is wrong.
int chooseSimdPath() {
  const char *name = std::getenv("QX_SIMD");
  if (!name || !*name) return 0;
  const int16_t result = QXE_SetSimdTarget(name);
  if (result == QX_OK) return 0;
  const std::string quoted = qxtex::oneLine(name);
  if (result == QXE_ERR_NO_SIMD_TARGET)
    std::fprintf(stderr, "qxtex: QX_SIMD: this CPU or this build lacks the path '%s'\n",
                 quoted.c_str());
  else
    std::fprintf(stderr, "qxtex: QX_SIMD: '%s' is not scalar, sse4, avx2 or avx512\n",
                 quoted.c_str());
  return kUsage;
}

} // namespace

// What the tool printed must have arrived, also what it printed without a
// check of its own (help, the version); a failure already reported stays.
int checkedOutput(int status) {
  int error = qxtex::standardOutputError();
  if (error == 0 || status != 0) return status;
  std::fprintf(stderr, "qxtex: standard output: cannot write: %s\n", std::strerror(error));
  return kFailed;
}

// The end of a command that a stop signal stopped.
int stopped(int signal) {
  qxtex::holdSignalsUntilExit();
  std::fputs(qxtex::stopMessage(signal), stderr);
  return 128 + signal;
}

int run(int argc, char **argv) {
  if (int status = chooseSimdPath()) return status;
  // Image Map and Bump Map pictures in PNG and JPEG as well as BMP.
  qxtex::installPictureReaders();
  CLI::App app{"qxtex renders, makes, inspects, edits and converts procedural textures.\n"
               "Inputs are texture files (.nxo, .qxd data blocks, .tif), recipes (.json),\n"
               "built-in presets (preset:NAME) or - for standard input.",
               "qxtex"};
  app.set_version_flag("--version", versionText());
  app.require_subcommand(1);
  app.fallthrough(false);
  qxtex::addRenderCommand(app);
  qxtex::addNewCommand(app);
  qxtex::addInfoCommand(app);
  qxtex::addSetCommand(app);
  qxtex::addConvertCommand(app);
  qxtex::addParamsCommand(app);
  qxtex::addGalleryCommand(app);
  qxtex::addPresetsCommand(app);
  qxtex::addVaryCommand(app);
  qxtex::addMaterialCommand(app);
  qxtex::addServeCommand(app);

  if (argc < 2) {
    std::fputs(app.help().c_str(), stderr);
    return kUsage;
  }
  if (QX_InitLibrary() != 0) {
    std::fputs("qxtex: the library could not start (out of memory)\n", stderr);
    return kFailed;
  }
  try {
    // CLI11 says only that a subcommand is required; name what was wrong.
    std::string first = argv[1];
    std::vector<std::string> names;
    for (const CLI::App *sub : app.get_subcommands({})) names.push_back(sub->get_name());
    bool known = first == "-h" || first == "--help" || first == "--version";
    for (const std::string &name : names) known = known || name == first;
    if (!known && first.starts_with("-"))
      throw qxtex::UsageError("unknown option '" + first + "'; see 'qxtex --help'");
    if (!known)
      throw qxtex::UsageError("'" + first + "' is not a command" + qxtex::didYouMean(first, names) +
                              "; see 'qxtex --help'");
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    std::string name = commandName(app);
    std::fprintf(stderr, "%s: %s; see '%s --help'\n", name.c_str(), e.what(), name.c_str());
    return kUsage;
  } catch (const qxtex::UsageError &e) {
    std::string name = commandName(app);
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return kUsage;
  } catch (const qxtex::ToolError &e) {
    std::fprintf(stderr, "qxtex: %s\n", e.what());
    return kFailed;
  } catch (const qxtex::Interrupted &e) {
    return stopped(e.signal);
  } catch (const qxtex::Stopped &) {
    // Only a stop signal stops a drawing of qxtex's (progress.h).
    return stopped(qxtex::stopSignal() ? qxtex::stopSignal() : SIGINT);
  } catch (const std::bad_alloc &) {
    std::fputs("qxtex: out of memory\n", stderr);
    return kFailed;
  } catch (const std::exception &e) {
    // Every failure the tool foresees is a ToolError naming its place; this
    // is the last resort that keeps anything else from aborting the tool.
    std::fprintf(stderr, "qxtex: internal error: %s\n", e.what());
    return kFailed;
  } catch (...) {
    std::fputs("qxtex: internal error\n", stderr);
    return kFailed;
  }
  return 0;
}

int main(int argc, char **argv) {
  qxtex::installSignalCleanup("qxtex");
  return checkedOutput(run(argc, argv));
}
