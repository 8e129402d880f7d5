// Signals that end qxtex during a render: the picture that was there stays as
// it was and the hidden temporary beside it is gone. A stop signal (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) ends it with 128 + the signal's number, also when
// it comes twice; any other terminating signal ends it as its default would.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct SignalCase {
  const char *name;
  int signal;
  int times;  // sent this many times in a row
  int status; // the exit status; -1: ended by the signal itself
  const char *message;
};

const SignalCase kCases[] = {
    {"SIGINT", SIGINT, 1, 130, "qxtex: interrupted\n"},
    {"SIGTERM", SIGTERM, 1, 143, "qxtex: interrupted by SIGTERM\n"},
    {"SIGHUP", SIGHUP, 1, 129, "qxtex: interrupted by SIGHUP\n"},
    {"SIGQUIT", SIGQUIT, 1, 131, "qxtex: interrupted by SIGQUIT\n"},
    {"SIGTERM_twice", SIGTERM, 2, 143, "qxtex: interrupted by SIGTERM\n"},
    {"SIGUSR1", SIGUSR1, 1, -1, ""},
    {"SIGALRM", SIGALRM, 1, -1, ""},
};

std::vector<std::string> namesIn(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (const dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

bool hasTemporary(const std::string &dir, const std::string &of = "big.png") {
  for (const std::string &name : namesIn(dir))
    if (name.rfind("." + of + ".", 0) == 0) return true;
  return false;
}

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts qxtex with args, every signal at its default (a shell may have
// started the tests with some ignored) and standard error to a file.
pid_t startQxtex(std::vector<std::string> args, const std::string &errors) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  args.insert(args.begin(), QXTEX_PROGRAM);
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, QXTEX_PROGRAM, &actions, &attr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

class Signals : public ::testing::TestWithParam<SignalCase> {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/qxtex_signals_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    out_ = root_ + "/out";
    ASSERT_EQ(mkdir(out_.c_str(), 0755), 0);
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  // Starts a render of a picture large enough to take a while.
  pid_t startRender() {
    return startQxtex({"render", "preset:marble", "-o", out_ + "/big.png", "--size", "4096",
                       "--threads", "1", "-q"},
                      root_ + "/stderr");
  }

  std::string root_, out_;
};

TEST_P(Signals, LeaveTheOldPictureAndNoTemporary) {
  const SignalCase &c = GetParam();
  const std::string picture = out_ + "/big.png";
  std::ofstream(picture) << "the old picture";

  pid_t pid = startRender();
  ASSERT_GT(pid, 0);
  // The temporary appears once the input is read and the drawing begins;
  // however slow the machine, wait for it rather than for a fixed time.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!hasTemporary(out_)) {
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "qxtex ended before its temporary appeared";
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no temporary appeared";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (int i = 0; i < c.times; ++i) ASSERT_EQ(kill(pid, c.signal), 0);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);

  if (c.status < 0) {
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
  } else {
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), c.status);
  }
  EXPECT_EQ(contents(root_ + "/stderr"), c.message);
  EXPECT_EQ(namesIn(out_), std::vector<std::string>{"big.png"});
  EXPECT_EQ(contents(picture), "the old picture");
}

INSTANTIATE_TEST_SUITE_P(Render, Signals, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SignalCase> &info) {
                           return std::string(info.param.name);
                         });

// Ctrl-C while vary draws its first picture: the texture file written before
// it stays, the picture's temporary goes, and no manifest says the run was
// complete.
TEST(VarySignals, InterruptLeavesNoManifest) {
  char pattern[] = "/tmp/qxtex_vary_signals_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern, out = root + "/out";
  pid_t pid = startQxtex({"vary", "preset:marble", "--count", "3", "-o", out, "--size", "4096",
                          "--threads", "1", "-q"},
                         root + "/stderr");
  ASSERT_GT(pid, 0);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!hasTemporary(out, "variation-0001.png")) {
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "qxtex ended before its temporary appeared";
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no temporary appeared";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(kill(pid, SIGINT), 0);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(contents(root + "/stderr"), "qxtex: interrupted\n");
  EXPECT_EQ(namesIn(out), std::vector<std::string>{"variation-0001.nxo"});
  std::system(("rm -rf '" + root + "'").c_str());
}

} // namespace
