// Faults as a user meets them: outputs that cannot be written (a full device, a full disk,
// a reader that goes away), signals the caller ignores, empty arguments and huge levels.
// Each fault is a row: the command, the exit code, the line on the terminal and what the
// run leaves on disk.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program_files.h"

namespace {

namespace fs = std::filesystem;

using program_files::Quote;
using program_files::ReadFile;
using program_files::WriteFile;

// Bytes left free on the full disk: room for a few lines and a picture's header, not for
// a whole trace, recording or picture.
constexpr uintmax_t kRoomLeft = 8192;

struct Fault {
  Fault(const char* name_, std::string command_, int exit_code_, std::string line_,
        std::set<std::string> left_ = {}, bool fill_ = false, long max_rss_mb_ = 0,
        std::string whole_ = "")
      : name(name_), command(std::move(command_)), exit_code(exit_code_),
        line(std::move(line_)), left(std::move(left_)), fill(fill_), max_rss_mb(max_rss_mb_),
        whole(std::move(whole_)) {}

  const char* name;
  // Run by the shell in the test folder, which holds the game's files, s.txt (a game that
  // plays on) and pic.bmp. {kardo}, {view} and {edit} are the programs; "full" is the
  // folder on the full disk, which holds the game's files too; {failclose} runs the program
  // with every close of a file written in full/ failing (tests/editor/failing_io.cpp).
  std::string command;
  int exit_code;
  // The first line on standard error, as a pattern: {why} is the reason the full disk
  // gives, {fullpath} the full folder's absolute path, {n} a number, {stop} where an
  // output that was cut off stops; everything else stands for itself.
  std::string line;
  // The files that the run adds to the test folder and to full/.
  std::set<std::string> left;
  bool fill;               // the full disk is filled to kRoomLeft free before the run
  long max_rss_mb;         // when not 0: the program's own peak memory stays below it
  std::string whole;       // an output left that must end in a whole line
};

std::vector<Fault> Faults() {
  // Waits until t.csv has three lines (a game in play), at most ten seconds.
  const std::string in_play =
      "i=0; while [ \"$(cat t.csv 2>/dev/null | wc -l)\" -lt 3 ] && [ $i -lt 200 ]; do "
      "sleep 0.05; i=$((i+1)); done; ";
  // Waits until no SIGHUP or SIGINT is pending for the background job (the kernel has
  // dropped the signal as ignored, or it has been taken), at most ten seconds.
  const std::string dealt_with =
      "i=0; while [ $i -lt 1000 ]; do "
      "set -- $(awk '/^(SigPnd|ShdPnd):/ { print $2 }' /proc/$!/status); "
      "[ $(( (0x$1 | 0x$2) & 3 )) -eq 0 ] && break; sleep 0.01; i=$((i+1)); done; ";
  const std::string play = "{kardo} --headless --script s.txt --ticks 8000";
  return {
      // A device that takes nothing.
      {"trace on /dev/full", play + " --trace /dev/full", 1,
       "kardo: /dev/full: No space left on device; the trace stops before its first frame", {}},
      {"recording on /dev/full", play + " --record /dev/full", 1,
       "kardo: /dev/full: No space left on device; the recording stops before its first event", {}},
      {"dump on /dev/full", "{kardo} --headless --ticks 300 --dump /dev/full", 1,
       "kardo: /dev/full: No space left on device; no dump is written", {}},
      // A device is written as it is, with or without a full stop: never a ".bmp" beside it.
      {"--save on /dev/full", "{view} pic.bmp --headless --save /dev/./full", 1,
       "kardo-view: /dev/./full: No space left on device; the picture is not saved", {}},
      {"--save on /dev/full, no full stop", "{view} pic.bmp --headless --save /dev/full", 1,
       "kardo-view: /dev/full: No space left on device; the picture is not saved", {}},
      // A disk that fills up while the output is written.
      {"trace on a full disk", play + " --trace full/t.csv", 1,
       "kardo: full/t.csv: {why}; the trace stops at tick {n}", {"full/t.csv"}, true, 0,
       "full/t.csv"},
      {"recording on a full disk", play + " --record full/r.txt", 1,
       "kardo: full/r.txt: {why}; the recording stops at tick {n}", {"full/r.txt"}, true, 0,
       "full/r.txt"},
      {"dump on a full disk", "{kardo} --headless --ticks 300 --dump full/d.bmp", 1,
       "kardo: full/d.bmp: {why}; no dump is written", {}, true},
      {"--save on a full disk", "{view} pic.bmp --headless --save full/shot.bmp", 1,
       "kardo-view: full/shot.bmp: {why}; the picture is not saved", {}, true},
      // A disk that takes every byte and fails at the close (a late write error).
      {"--save whose close fails", "{failclose} {view} pic.bmp --headless --save full/shot.bmp",
       1, "kardo-view: full/shot.bmp: Input/output error; the picture is not saved", {}},
      {"trace whose close fails",
       "{failclose} {kardo} --headless --script s.txt --ticks 1000 --trace full/t.csv", 1,
       "kardo: full/t.csv: Input/output error; the trace may be incomplete", {"full/t.csv"},
       false, 0, "full/t.csv"},
      {"recording whose close fails",
       "{failclose} {kardo} --headless --script s.txt --ticks 1000 --record full/r.txt", 1,
       "kardo: full/r.txt: Input/output error; the recording may be incomplete",
       {"full/r.txt"}, false, 0, "full/r.txt"},
      // With --dir the folder alone takes screenshots: a full one gives no file at all.
      {"F12 on a full disk", "{kardo} --headless --dir full --script f12.txt --ticks 300", 1,
       "kardo: cannot save a screenshot in {fullpath}: {why}", {}, true},
      // A reader that goes away after the first byte.
      {"trace into a closed pipe",
       "mkfifo p && { head -c 1 p >/dev/null & } && exec " + play + " --trace p", 1,
       "kardo: p: Broken pipe; the trace stops {stop}", {"p"}},
      {"recording into a closed pipe",
       "mkfifo p && { head -c 1 p >/dev/null & } && exec " + play + " --record p", 1,
       "kardo: p: Broken pipe; the recording stops {stop}", {"p"}},
      // SIGHUP ignored by nohup and SIGINT by the shell for a background job stay ignored:
      // only the SIGTERM after them ends the run, sent once neither of them is pending.
      {"nohup",
       "nohup {kardo} --headless --script s.txt --ticks 4000000000 --trace t.csv & " +
           in_play + "kill -HUP $!; kill -INT $!; " + dealt_with + "kill -TERM $!; wait $!",
       128 + SIGTERM, "kardo: ended by SIGTERM", {"t.csv"}, false, 0, "t.csv"},
      // Empty names name nothing.
      {"empty --level", "{kardo} --headless --level ''", 2,
       "kardo: --level takes a file name, not an empty one", {}},
      {"empty --dir", "{kardo} --headless --dir ''", 2,
       "kardo: --dir takes a folder name, not an empty one", {}},
      {"empty --trace", "{kardo} --headless --trace ''", 2,
       "kardo: --trace takes a file name, not an empty one", {}},
      {"empty --record", "{kardo} --headless --record ''", 2,
       "kardo: --record takes a file name, not an empty one", {}},
      {"empty --script", "{kardo} --headless --script ''", 2,
       "kardo: --script takes a file name, not an empty one", {}},
      {"empty --dump", "{kardo} --headless --dump ''", 2,
       "kardo: --dump takes a file name, not an empty one", {}},
      {"empty --save", "{view} pic.bmp --headless --save ''", 2,
       "kardo-view: --save takes a file name, not an empty one", {}},
      {"empty FILE of the editor", "{edit} --headless ''", 2,
       "kardo-edit: the level file's name is empty", {}},
      // Huge levels: one gigabyte with no number in it is read through in little memory;
      // beyond 2 GB the game's own level is refused on the screen as the original did, and
      // the terminal says why.
      {"sparse 1 GB level", "truncate -s 1G big.txt && exec {kardo} --headless --level big.txt",
       1, "kardo: big.txt: Input past end of file in module KARDO at address 0001:00D9",
       {"big.txt"}, false, 100},
      {"sparse 3 GB lv1.txt", "truncate -s 3G lv1.txt && exec {kardo} --headless", 1,
       "kardo: lv1.txt: Path/File access error in module KARDO at address 0001:00A4 "
       "(File too large, more than 2 GB)"},
  };
}

// The pattern as a regular expression: the placeholders as described, the rest literal.
std::regex Pattern(const std::string& pattern, const std::string& why, const std::string& full) {
  std::string text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const auto at = [&](const char* word) {
      return pattern.compare(i, std::char_traits<char>::length(word), word) == 0;
    };
    std::string literal;
    if (at("{why}")) {
      literal = why;
      i += 4;
    } else if (at("{fullpath}")) {
      literal = full;
      i += 9;
    } else if (at("{n}")) {
      text += "[0-9]+";
      i += 2;
      continue;
    } else if (at("{stop}")) {
      text += "(at tick [0-9]+|before its first (frame|event))";
      i += 5;
      continue;
    } else {
      literal = pattern.substr(i, 1);
    }
    for (const char c : literal) {
      if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) text += '\\';
      text += c;
    }
  }
  return std::regex(text);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kardo-faults-" + std::to_string(::getpid()));
    full_ = dir_ / "full";
    fs::remove_all(dir_);
    fs::create_directories(full_);
    // A small disk of its own, where the tests may mount one (as root in CI); elsewhere a
    // limit of the same room on the size of each file stands in for it, and says so.
    mounted_ = ::mount("tmpfs", full_.c_str(), "tmpfs", 0, "size=256k") == 0;
    if (!mounted_)
      std::cout << "no tmpfs could be mounted (" << std::strerror(errno)
                << "); a file-size limit stands in for the full disk\n";
  }
  void TearDown() override {
    if (mounted_) ::umount2(full_.c_str(), MNT_DETACH);
    fs::remove_all(dir_);
  }

  // The test folder and full/ hold the game's files, with nothing else in full/.
  void Prepare() {
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path() != full_) fs::remove_all(entry.path());
    for (const auto& entry : fs::directory_iterator(full_)) fs::remove_all(entry.path());
    const fs::path assets = fs::path(KARDO_SOURCE_DIR) / "assets";
    for (const auto& entry : fs::directory_iterator(assets)) {
      if (entry.path().extension() != ".bmp" && entry.path().extension() != ".txt") continue;
      fs::copy_file(entry.path(), dir_ / entry.path().filename());
      fs::copy_file(entry.path(), full_ / entry.path().filename());
    }
    fs::copy_file(assets / "block.bmp", dir_ / "pic.bmp");
    // Space pressed every 5 polls: the game plays on after each lost ball.
    std::string script = "0 mouse 150 100\n";
    for (int tick = 1; tick < 8000; tick += 5) script += std::to_string(tick) + " key space\n";
    WriteFile(dir_ / "s.txt", script);
    WriteFile(dir_ / "f12.txt", "0 mouse 150 100\n1 key space\n100 key f12\n");
  }

  // Fills the mounted disk up to kRoomLeft free bytes.
  void Fill() {
    if (!mounted_) return;
    const fs::path filler = full_ / ".filler";
    std::FILE* file = std::fopen(filler.c_str(), "w");
    ASSERT_NE(file, nullptr);
    const std::string block(4096, 'x');
    uintmax_t size = 0;
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) size += block.size();
    std::fclose(file);
    size = fs::file_size(filler);
    ASSERT_GT(size, kRoomLeft);
    fs::resize_file(filler, size - kRoomLeft);
  }

  // Every file under the test folder, by its path from there.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
      names.insert(fs::relative(entry.path(), dir_).string());
    return names;
  }

  // Runs the command in the test folder, each file it writes limited to `room` bytes when
  // that is not 0; gives the exit status and the program's peak memory in KB, keeping
  // standard error in err_.
  int Run(std::string command, uintmax_t room, long& max_rss_kb) {
    ReplaceAll(command, "{kardo}", Quote(KARDO_BIN));
    ReplaceAll(command, "{view}", Quote(KARDO_VIEW_BIN));
    ReplaceAll(command, "{edit}", Quote(KARDO_EDIT_BIN));
    ReplaceAll(command, "{failclose}",
               "env LD_PRELOAD=" + Quote(KARDO_FAILING_IO) +
                   " KARDO_FAIL_CALL=close KARDO_FAIL_FOLDER=" +
                   Quote(fs::canonical(full_).string()) +
                   " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"");
    // Standard error goes through a pipe, so that the room limits no file of the test's.
    const std::string shell =
        "cd " + Quote(dir_.string()) + " || exit 126; exec </dev/null >/dev/null; " + command;
    int err[2];
    if (::pipe(err) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(err[1], 2);
      ::close(err[0]);
      ::close(err[1]);
      if (room != 0) {
        const struct rlimit limit {static_cast<rlim_t>(room), static_cast<rlim_t>(room)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      ::execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(err[1]);
    err_.clear();
    char buffer[4096];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0) err_.append(buffer, static_cast<size_t>(n));
      else if (errno != EINTR) break;
    }
    ::close(err[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    max_rss_kb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  fs::path dir_, full_;
  bool mounted_ = false;
  std::string err_;
};

TEST_F(FaultTest, EachFaultGivesItsExitCodeLineAndFilesLeft) {
  const std::string why = mounted_ ? "No space left on device" : "File too large";
  for (const Fault& fault : Faults()) {
    SCOPED_TRACE(fault.name);
    Prepare();
    if (fault.fill) Fill();
    const std::set<std::string> before = Names();
    long max_rss_kb = 0;
    const uintmax_t room = fault.fill && !mounted_ ? kRoomLeft : 0;
    EXPECT_EQ(Run(fault.command, room, max_rss_kb), fault.exit_code) << err_;

    // One line, or the line and the usage for a bad command line.
    const std::string first = err_.substr(0, err_.find('\n'));
    EXPECT_TRUE(std::regex_match(first, Pattern(fault.line, why, fs::canonical(full_).string())))
        << first << "\nnot " << fault.line;
    const size_t lines = static_cast<size_t>(std::count(err_.begin(), err_.end(), '\n'));
    if (fault.exit_code == 2) {
      EXPECT_NE(err_.find("\nusage: "), std::string::npos) << err_;
    } else {
      EXPECT_EQ(lines, 1u) << err_;
    }

    // What is left: the files named and nothing else, no text file cut in a line, nothing
    // of the setup lost, and the device still a device.
    const std::set<std::string> after = Names();
    std::set<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::inserter(added, added.end()));
    EXPECT_EQ(added, fault.left);
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
    if (!fault.whole.empty()) {
      const std::string text = ReadFile(dir_ / fault.whole);
      EXPECT_TRUE(!text.empty() && text.back() == '\n') << fault.whole << " ends in a cut line";
      // Where the line names the tick an output stops at, that is its last line's.
      std::smatch stop;
      if (std::regex_search(first, stop, std::regex("stops at tick ([0-9]+)$")) &&
          text.size() >= 2) {
        const size_t last = text.rfind('\n', text.size() - 2) + 1;
        EXPECT_EQ(stop[1].str(), text.substr(last, text.find_first_of(", ", last) - last))
            << fault.whole;
      }
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    if (fault.max_rss_mb > 0) {
      EXPECT_LT(max_rss_kb, fault.max_rss_mb * 1024);
    }
  }
}

// A trace or a recording that the disk cuts off inside a line ends with the last line that
// went out whole, and the message names that line's tick. Headless time is virtual, so a
// run's output is the same each time: the whole output of an uncut run says where each room
// ends, and the rooms are chosen to end inside a line.
TEST_F(FaultTest, AnOutputCutInsideALineEndsAtTheLastWholeLineAndNamesItsTick) {
  struct Output {
    const char* option;
    const char* file;
    const char* what;   // as the message names it
    const char* first;  // what the message says when no line of play went out whole
  };
  const Output outputs[] = {
      {"--trace", "t.csv", "trace", "before its first frame"},
      {"--record", "r.txt", "recording", "before its first event"},
  };
  for (const Output& output : outputs) {
    SCOPED_TRACE(output.option);
    Prepare();
    const std::string command = "{kardo} --headless --script s.txt --ticks 8000 " +
                                std::string(output.option) + " " + output.file;
    long max_rss_kb = 0;
    ASSERT_EQ(Run(command, 0, max_rss_kb), 0) << err_;
    const std::string whole = ReadFile(dir_ / output.file);
    // Inside the first line after the header, and three rooms further on.
    const size_t header = whole.find('\n') + 1;
    for (const uintmax_t room : {uintmax_t{header + 5}, uintmax_t{1001}, uintmax_t{4097},
                                 uintmax_t{8190}}) {
      SCOPED_TRACE(room);
      ASSERT_LT(room, whole.size());
      ASSERT_NE(whole[room - 1], '\n') << "the room ends a line";
      const std::string kept = whole.substr(0, whole.rfind('\n', room - 1) + 1);
      fs::remove(dir_ / output.file);
      EXPECT_EQ(Run(command, room, max_rss_kb), 1) << err_;
      EXPECT_EQ(ReadFile(dir_ / output.file), kept);
      // The tick is the first field of the last line kept, unless that is the header.
      const size_t before = kept.rfind('\n', kept.size() - 2);
      const size_t last = before + 1;
      const std::string stops =
          before == std::string::npos
              ? output.first
              : "at tick " + kept.substr(last, kept.find_first_of(", ", last) - last);
      EXPECT_EQ(err_, "kardo: " + std::string(output.file) + ": File too large; the " +
                          output.what + " stops " + stops + "\n");
    }
  }
}

}  // namespace
