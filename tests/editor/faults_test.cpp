// kardo-edit and kardo --level against what goes wrong around them: files that are not plain
// files, links, read-only files, signals with unsaved changes, and kills at any moment.
// Each case checks the exit code, the line on the terminal and what is left on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor/editor_harness.h"
#include "tests/support/program_files.h"

extern char** environ;

namespace editor_test {
namespace {

namespace fs = std::filesystem;

using program_files::Quote;

constexpr auto Key = KeyAt;
constexpr auto Click = ClickAt;

// A 4 on row 1, column 1 and on row 15, column 13: the changes of every case.
const std::string kEdits = Key(1, "4") + Click(2, 0, 0) + Click(4, 14, 12);

std::string EditedLevel(const std::string& before) {
  std::vector<int16_t> cells;
  for (int16_t n : AllNumbers(before)) cells.push_back(n);
  cells.resize(195);
  cells[0] = 4;
  cells[194] = 4;
  return LevelLines(cells);
}

class Faults : public ::testing::Test {
 protected:
  Faults() { fs::create_directory(folder_.path() / "tmp"); }

  // Runs a command line in the test folder; gives its exit code, with standard error in err_.
  int Run(const std::string& command) {
    const std::string line = "cd " + Quote(folder_.path().string()) + " && TMPDIR=" +
                             Quote(folder_.Path("tmp")) + " " + command + " </dev/null >" +
                             Quote(folder_.Path("out.log")) + " 2>" +
                             Quote(folder_.Path("err.log"));
    const int status = std::system(line.c_str());
    err_ = folder_.Read("err.log");
    fs::remove(folder_.Path("out.log"));
    fs::remove(folder_.Path("err.log"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Starts the editor in the test folder with signals at their defaults and `environment`
  // ("NAME=value") added to the test's own; gives its process.
  pid_t Start(const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment = {}) {
    std::vector<std::string> args{KARDO_EDIT_BIN};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string err = folder_.Path("err.log");
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const std::string old_dir = fs::current_path().string();
    ::setenv("TMPDIR", folder_.Path("tmp").c_str(), 1);
    pid_t pid = -1;
    std::vector<std::string> variables(environment);
    for (char** variable = environ; *variable != nullptr; ++variable) variables.push_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const int failed =
        posix_spawn(&pid, KARDO_EDIT_BIN, &actions, &attributes, argv.data(), envp.data());
    ::unsetenv("TMPDIR");
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    EXPECT_EQ(failed, 0);
    return pid;
  }

  // Waits for the process; gives its exit code, 128 + N for signal N.
  int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    err_ = folder_.Read("err.log");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Waits until the recording holds `line`: the editor has been given all its input.
  void AwaitRecorded(const std::string& line) {
    for (int i = 0; i < 2000 && folder_.Read("r.txt").find(line) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(folder_.Read("r.txt").find(line), std::string::npos) << "the editor did not start";
  }

  // Entries of `dir` whose names hold `part`.
  static int Count(const fs::path& dir, const std::string& part) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir))
      count += entry.path().filename().string().find(part) != std::string::npos;
    return count;
  }

  Folder folder_;
  std::string err_;
};

// A socket file in `folder` named `name`.
void MakeSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::close(fd);
}

struct FaultCase {
  const char* name;
  void (*make)(const fs::path& folder);     // builds the target in the test folder
  std::string command;                      // kardo-edit's or kardo's arguments
  bool game;                                // kardo, not kardo-edit
  int code;                                 // the exit code
  std::vector<std::string> said;            // pieces of standard error
  bool (*left)(const fs::path& folder);     // what is on disk afterwards
};

bool Recovered(const fs::path& f, const std::string& name) {
  const std::string level = LevelLines([] {
    std::vector<int16_t> cells(195, 0);
    cells[0] = cells[194] = 4;
    return cells;
  }());
  return program_files::ReadFile(f / (name + ".recovered")) == level;
}

// The game's level with a little more than 1 MB of notes after it.
std::string BigLevel(const fs::path& f) {
  return program_files::ReadFile(f / "lv1.txt") + std::string((size_t{1} << 20) + 2, '#');
}

const std::string kEditAndSave = "--headless --script s.txt --ticks 30 ";

const FaultCase kFaultCases[] = {
    {"a named pipe", [](const fs::path& f) { ::mkfifo((f / "pipe").c_str(), 0644); },
     kEditAndSave + "pipe", false, 0,
     {"kardo-edit: pipe is a named pipe (FIFO), not a regular file",
      "kardo-edit: cannot save: pipe is a named pipe (FIFO), not a regular file",
      "kept in pipe.recovered"},
     [](const fs::path& f) { return fs::is_fifo(f / "pipe") && Recovered(f, "pipe"); }},
    {"a device", [](const fs::path& f) { fs::create_symlink("/dev/null", f / "dev"); },
     kEditAndSave + "dev", false, 0,
     {"kardo-edit: cannot save: dev is a character device, not a regular file"},
     [](const fs::path& f) {
       return fs::is_symlink(f / "dev") && fs::is_character_file("/dev/null") &&
              fs::read_symlink(f / "dev") == "/dev/null";
     }},
    {"a socket", [](const fs::path& f) { MakeSocket(f / "sock"); }, kEditAndSave + "sock", false,
     0, {"kardo-edit: cannot save: sock is a socket, not a regular file"},
     [](const fs::path& f) { return fs::is_socket(f / "sock"); }},
    {"a dangling link, followed",
     [](const fs::path& f) {
       fs::create_directory(f / "levels");
       fs::create_symlink("levels/new.txt", f / "link");
     },
     kEditAndSave + "link", false, 0, {},
     [](const fs::path& f) {
       return fs::is_symlink(f / "link") && !fs::exists(f / "link.recovered") &&
              program_files::ReadFile(f / "levels/new.txt") ==
                  program_files::ReadFile(f / "link.recovered.expected");
     }},
    {"a loop of links",
     [](const fs::path& f) {
       fs::create_symlink("b", f / "a");
       fs::create_symlink("a", f / "b");
     },
     kEditAndSave + "a", false, 0,
     {"kardo-edit: a: Too many levels of symbolic links",
      "kardo-edit: cannot save: a: Too many levels of symbolic links"},
     [](const fs::path& f) { return fs::read_symlink(f / "a") == "b" && Recovered(f, "a"); }},
    {"a read-only file",
     [](const fs::path& f) {
       fs::copy_file(f / "lv1.txt", f / "ro.txt");
       fs::permissions(f / "ro.txt", fs::perms(0444));
     },
     kEditAndSave + "ro.txt", false, 0, {"kardo-edit: cannot save: ro.txt is read-only"},
     [](const fs::path& f) {
       return program_files::ReadFile(f / "ro.txt") == program_files::ReadFile(f / "lv1.txt") &&
              program_files::ReadFile(f / "ro.txt.recovered") ==
                  program_files::ReadFile(f / "lv1.recovered.expected");
     }},
    {"more than 1 MB after the field",
     [](const fs::path& f) { program_files::WriteFile(f / "big.txt", BigLevel(f)); },
     kEditAndSave + "big.txt", false, 0,
     {"kardo-edit: big.txt: more than 1 MB follows the field",
      "kardo-edit: cannot save: more than 1 MB follows the field in big.txt"},
     [](const fs::path& f) { return program_files::ReadFile(f / "big.txt") == BigLevel(f); }},
    {"the tick limit with unsaved changes", [](const fs::path&) {},
     "--headless --script edits.txt --ticks 30 lv1.txt", false, 0,
     {"the unsaved changes to lv1.txt are kept in lv1.txt.recovered; kardo-edit lv1.txt offers"},
     [](const fs::path& f) {
       return program_files::ReadFile(f / "lv1.txt") == program_files::ReadFile(f / "lv1.orig") &&
              program_files::ReadFile(f / "lv1.txt.recovered") ==
                  program_files::ReadFile(f / "lv1.recovered.expected");
     }},
    {"--level on a pipe", [](const fs::path& f) { ::mkfifo((f / "pipe").c_str(), 0644); },
     "--headless --ticks 5 --level pipe", true, 2,
     {"kardo: --level: pipe is a named pipe (FIFO), not a regular file"},
     [](const fs::path& f) { return fs::is_fifo(f / "pipe"); }},
    {"--level on a device", [](const fs::path&) {}, "--headless --ticks 5 --level /dev/null",
     true, 2, {"kardo: --level: /dev/null is a character device, not a regular file"},
     [](const fs::path&) { return true; }},
    {"--level on a folder", [](const fs::path& f) { fs::create_directory(f / "dir"); },
     "--headless --ticks 5 --level dir", true, 2, {"kardo: --level: dir is a folder, not a file"},
     [](const fs::path&) { return true; }},
    {"--level on a loop of links",
     [](const fs::path& f) {
       fs::create_symlink("b", f / "a");
       fs::create_symlink("a", f / "b");
     },
     "--headless --ticks 5 --level a", true, 2,
     {"kardo: --level: a: Too many levels of symbolic links"},
     [](const fs::path&) { return true; }},
    {"--level on a dangling link", [](const fs::path& f) { fs::create_symlink("gone", f / "d"); },
     "--headless --ticks 5 --level d", true, 2,
     {"kardo: --level: d is a symbolic link to a file that does not exist"},
     [](const fs::path& f) { return !fs::exists(f / "gone"); }},
};

TEST_F(Faults, OddFilesAreNamedForWhatTheyAreAndNeverWrittenOver) {
  const fs::path f = folder_.path();
  const std::string lv1 = folder_.Read("lv1.txt");
  folder_.Write("lv1.orig", lv1);
  folder_.Write("edits.txt", kEdits);
  folder_.Write("s.txt", kEdits + Key(10, "s"));
  folder_.Write("lv1.recovered.expected", EditedLevel(folder_.Path("lv1.txt")));
  // A new level: the changes on an empty field.
  std::vector<int16_t> cells(195, 0);
  cells[0] = cells[194] = 4;
  folder_.Write("link.recovered.expected", LevelLines(cells));
  std::vector<fs::path> baseline;
  for (const auto& entry : fs::directory_iterator(f)) baseline.push_back(entry.path());
  for (const FaultCase& c : kFaultCases) {
    c.make(f);
    const std::string program = Quote(c.game ? KARDO_BIN : KARDO_EDIT_BIN);
    EXPECT_EQ(Run(program + " " + c.command), c.code) << c.name << ": " << err_;
    for (const std::string& piece : c.said)
      EXPECT_NE(err_.find(piece), std::string::npos) << c.name << ": " << err_;
    EXPECT_TRUE(c.left(f)) << c.name;
    EXPECT_EQ(Count(f, ".kardo-new-"), 0) << c.name;
    // Back to the files the cases started from.
    for (const auto& entry : fs::directory_iterator(f)) {
      if (std::find(baseline.begin(), baseline.end(), entry.path()) != baseline.end()) continue;
      std::error_code ignored;
      fs::remove_all(entry.path(), ignored);
    }
    folder_.Write("lv1.txt", lv1);
  }
}

// A signal with unsaved changes ends the run as the signal says, and the changes wait beside
// the level for the next start, which offers them: r takes them up and s saves them.
TEST_F(Faults, ASignalKeepsTheUnsavedChangesForTheNextStart) {
  const std::string before = folder_.Read("lv1.txt");
  const std::string edited = EditedLevel(folder_.Path("lv1.txt"));
  folder_.Write("edits.txt", kEdits + "20 mouse 300 172 0\n");
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    fs::remove(folder_.path() / "r.txt");
    const pid_t pid =
        Start({"--headless", "--script", "edits.txt", "--record", "r.txt", "lv1.txt"});
    AwaitRecorded("20 mouse 300 172");
    ::kill(pid, signal);
    EXPECT_EQ(Wait(pid), 128 + signal) << signal << ": " << err_;
    EXPECT_NE(err_.find("kardo-edit: the unsaved changes to lv1.txt are kept in lv1.txt.recovered"),
              std::string::npos)
        << signal << ": " << err_;
    EXPECT_EQ(folder_.Read("lv1.txt"), before) << signal;
    EXPECT_EQ(folder_.Read("lv1.txt.recovered"), edited) << signal;
    // The next start offers them; another key leaves them where they are.
    folder_.Write("s.txt", Key(1, "x") + Key(3, "q"));
    EXPECT_EQ(Run(Quote(KARDO_EDIT_BIN) + " --headless --script s.txt lv1.txt"), 0) << err_;
    EXPECT_NE(
        err_.find("unsaved changes to lv1.txt are kept in lv1.txt.recovered; r takes them up"),
        std::string::npos)
        << err_;
    EXPECT_EQ(folder_.Read("lv1.txt.recovered"), edited);
    // r takes them up and s saves them; the recovery file has done its work.
    folder_.Write("s.txt", Key(1, "r") + Key(3, "s") + Key(5, "q"));
    EXPECT_EQ(Run(Quote(KARDO_EDIT_BIN) + " --headless --script s.txt lv1.txt"), 0) << err_;
    EXPECT_EQ(folder_.Read("lv1.txt"), edited) << signal;
    EXPECT_FALSE(fs::exists(folder_.path() / "lv1.txt.recovered")) << signal;
    folder_.Write("lv1.txt", before);
  }
  // d deletes them.
  folder_.Write("lv1.txt.recovered", edited);
  folder_.Write("s.txt", Key(1, "d") + Key(3, "q"));
  EXPECT_EQ(Run(Quote(KARDO_EDIT_BIN) + " --headless --script s.txt lv1.txt"), 0) << err_;
  EXPECT_FALSE(fs::exists(folder_.path() / "lv1.txt.recovered"));
  EXPECT_EQ(folder_.Read("lv1.txt"), before);
}

// Recovery files of every number are offered newest first, and d after d deletes them all.
TEST_F(Faults, DAfterDDeletesEveryRecoveryNewestFirst) {
  const std::string before = folder_.Read("lv1.txt");
  const std::vector<std::string> newest_first{"lv1.txt.recovered-11", "lv1.txt.recovered-3",
                                              "lv1.txt.recovered", "lv1.txt.recovered-2"};
  const auto now = fs::file_time_type::clock::now();
  for (size_t i = 0; i < newest_first.size(); ++i) {
    folder_.Write(newest_first[i], before);
    fs::last_write_time(folder_.path() / newest_first[i], now - std::chrono::minutes(i));
  }
  folder_.Write("s.txt", Key(1, "d") + Key(3, "d") + Key(5, "d") + Key(7, "d") + Key(9, "q"));
  EXPECT_EQ(Run(Quote(KARDO_EDIT_BIN) + " --headless --script s.txt lv1.txt"), 0) << err_;
  size_t at = 0;
  for (const std::string& name : newest_first) {
    at = err_.find("unsaved changes to lv1.txt are kept in " + name + ";", at);
    ASSERT_NE(at, std::string::npos) << name << " not offered in its turn: " << err_;
    EXPECT_FALSE(fs::exists(folder_.path() / name)) << name;
  }
  EXPECT_NE(err_.find("are kept in lv1.txt.recovered-11; r takes them up, d deletes them, any "
                      "other key leaves them (3 older after it)"),
            std::string::npos)
      << err_;
  EXPECT_EQ(folder_.Read("lv1.txt"), before);
}

// Kills in the middle of saves and test-plays leave a whole level and, once the editor has
// saved again, no file of their own anywhere. The preloaded library stops the editor right
// before a chosen call of the Nth save or play (tests/editor/failing_io.cpp); the test sees
// the files as they stand there, then kills it.
TEST_F(Faults, KillsInTheMiddleOfSavesAndPlaysLeaveNoStrayFiles) {
  std::string script;
  for (int n = 0; n < 300; ++n) {
    const int tick = 1 + 12 * n;
    script += Key(tick, std::to_string(1 + n % 4)) + Click(tick + 1, n % 15, n % 13) +
              Key(tick + 4, "s");
    if (n % 10 == 9) script += Key(tick + 6, "t") + Key(tick + 7, "space") + Key(tick + 9, "q");
  }
  folder_.Write("busy.txt", script);
  const fs::path tmp = fs::canonical(folder_.path() / "tmp");
  const fs::path here = fs::canonical(folder_.path());
  // The new files of saves beside the level.
  const auto new_files = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(here))
      if (entry.path().filename().string().find(".kardo-new-") != std::string::npos)
        found.push_back(entry.path());
    return found;
  };
  // Files of the process open in tmp/.
  const auto open_in_tmp = [&](pid_t pid) {
    int open = 0;
    std::error_code failure;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", failure)) {
      const std::string target = fs::read_symlink(fd.path(), failure).string();
      open += target.rfind(tmp.string() + "/", 0) == 0;
    }
    return open;
  };
  struct Moment {
    const char* where;
    const char* call;      // stopped right before it
    bool in_tmp;           // a call on a file in tmp/, not beside the level
    int per_round;         // calls of that kind per save or play
    // What the files show at the stop, checked before the kill.
    std::function<void(pid_t)> check;
  };
  const Moment moments[] = {
      {"as the save writes its new file", "write", false, 1,
       [&](pid_t) { EXPECT_EQ(new_files().size(), 1u); }},
      {"with the new file whole, before the rename", "rename", false, 1,
       [&](pid_t) {
         const std::vector<fs::path> found = new_files();
         ASSERT_EQ(found.size(), 1u);
         EXPECT_EQ(AllNumbers(found[0].string()).size(), 195u);
       }},
      {"after the rename, before the folder is flushed", "fsync", false, 2,
       [&](pid_t) { EXPECT_TRUE(new_files().empty()); }},
      {"as the test-play writes its level", "write", true, 1,
       [&](pid_t pid) { EXPECT_EQ(open_in_tmp(pid), 1); }},
  };
  const int rounds[] = {1, 2, 3, 5, 8, 13, 21};  // which save, or which play
  int kills = 0;
  for (const Moment& moment : moments) {
    int landed = 0;
    for (const int round : rounds) {
      if (moment.in_tmp && round > 13) continue;  // 30 plays, whose start takes longer
      SCOPED_TRACE(std::string(moment.where) + ", round " + std::to_string(round));
      const pid_t pid = Start(
          {"--headless", "--script", "busy.txt", "lv1.txt"},
          {"LD_PRELOAD=" + std::string(KARDO_FAILING_IO),
           "KARDO_FAIL_FOLDER=" + (moment.in_tmp ? tmp : here).string(),
           "KARDO_STOP_CALL=" + std::string(moment.call),
           "KARDO_STOP_COUNT=" + std::to_string(round * moment.per_round),
           "ASAN_OPTIONS=" + std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS")
                                                                      : "") +
               ":verify_asan_link_order=0"});
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
      if (!WIFSTOPPED(status)) {
        ADD_FAILURE() << "the editor ended before the stop: " << folder_.Read("err.log");
        continue;
      }
      // Whatever the kill meets, the level is a whole one.
      EXPECT_GE(AllNumbers(folder_.Path("lv1.txt")).size(), 195u);
      moment.check(pid);
      ::kill(pid, SIGKILL);
      ::kill(pid, SIGCONT);
      EXPECT_EQ(Wait(pid), 128 + SIGKILL);
      ++landed;
      EXPECT_GE(AllNumbers(folder_.Path("lv1.txt")).size(), 195u);
      EXPECT_EQ(Count(tmp, "kardo-edit-play-"), 0);
    }
    std::cout << landed << " kills " << moment.where << "\n";
    kills += landed;
  }
  EXPECT_EQ(kills, 3 * 7 + 6);
  folder_.Write("s.txt", Key(1, "1") + Click(2, 3, 3) + Key(5, "s") + Key(7, "q"));
  ASSERT_EQ(Run(Quote(KARDO_EDIT_BIN) + " --headless --script s.txt lv1.txt"), 0) << err_;
  EXPECT_EQ(Count(folder_.path(), ".kardo-new-"), 0);
  EXPECT_EQ(Count(folder_.path() / "tmp", ""), 0);
}

}  // namespace
}  // namespace editor_test
