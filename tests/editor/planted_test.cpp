// kardo-edit run by root in a folder that others can write (mode 1777, as /tmp is), after
// the unprivileged user 65534 has planted names there: links that lead nowhere, links to a
// file only root may read, and plain files of its own, under every name the programs make
// (the recovery files, the save's new files, F12's pictures, the test-play's levels), and a
// link as the level itself. Root edits, saves, takes a picture, test-plays, is ended by a
// signal and killed, starts again, takes up and deletes what is offered; afterwards every
// file the links lead to is as it was, every planted name is as it was planted, and the
// terminal said what was left alone. Also a folder of root's own, where links are followed.
//
// Only root can plant as another user and then act as a user whom no permission stops; the
// tests skip elsewhere, saying why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor/editor_harness.h"
#include "tests/support/program_files.h"
#include "tests/support/temp_folder.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;

using program_files::Quote;
using program_files::ReadFile;

const std::string kAsOther = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

constexpr auto Key = KeyAt;
constexpr auto Click = ClickAt;

// What a name is, not followed: kind, owner, mode, inode, and the bytes of a file or the
// target of a link.
struct Look {
  bool exists = false;
  mode_t mode = 0;
  uid_t uid = 0;
  ino_t inode = 0;
  std::string what;

  bool operator==(const Look& other) const {
    return exists == other.exists && mode == other.mode && uid == other.uid &&
           inode == other.inode && what == other.what;
  }
};

Look LookAt(const fs::path& path) {
  Look look;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return look;
  look.exists = true;
  look.mode = st.st_mode;
  look.uid = st.st_uid;
  look.inode = st.st_ino;
  std::error_code ignored;
  if (S_ISLNK(st.st_mode)) look.what = fs::read_symlink(path, ignored).string();
  if (S_ISREG(st.st_mode)) look.what = ReadFile(path);
  return look;
}

// Every name the programs make on their own for the level lv1.txt, here and in the
// test-play's temporary folder (which is the same folder in these tests).
std::vector<std::string> OwnNames() {
  std::vector<std::string> names{"lv1.txt.recovered"};
  for (int n = 2; n <= 10; ++n) names.push_back("lv1.txt.recovered-" + std::to_string(n));
  for (const char* name :
       {".lv1.txt.kardo-new-BBBBBB", ".lv1.txt.recovered.kardo-new-CCCCCC",
        ".lv1.txt.recovered-2.kardo-new-DDDDDD", "kardo0000.bmp", "kardo0001.bmp", "kardo0002.bmp",
        "kardo-edit-play-AAAAAA", "kardo-edit-play-ZZZZZZ"})
    names.push_back(name);
  return names;
}

enum class Plant { kDangling, kToVictim, kTheirFile };

class Planted : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root plants as another user";
    if (std::system((kAsOther + "true").c_str()) != 0)
      GTEST_SKIP() << "setpriv cannot run a command as uid 65534 here";
    fs::permissions(top_.path(), fs::perms(0755));
    shared_ = top_.path() / "shared";
    secret_ = top_.path() / "secret";
    log_ = top_.path() / "log";
    fs::create_directory(shared_);
    fs::permissions(shared_, fs::perms(01777));
    fs::create_directory(secret_);
    fs::permissions(secret_, fs::perms(0700));
    fs::create_directory(log_);
    fs::permissions(log_, fs::perms(0700));
    test_support::CopyGameFiles(shared_);
    program_files::WriteFile(secret_ / "victim", "precious, root's only\n");
    fs::permissions(secret_ / "victim", fs::perms(0600));
    victim_ = LookAt(secret_ / "victim");
  }

  // Runs `command` through the shell as uid 65534 in the shared folder.
  void AsOther(const std::string& command) {
    const std::string line =
        "cd " + Quote(shared_.string()) + " && " + kAsOther + "sh -c " + Quote(command);
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
  }

  // Starts the editor as root in the shared folder (which is also its temporary folder)
  // with `arguments`; standard error goes to log/err.txt.
  pid_t Start(const std::string& arguments) {
    const std::string line =
        "cd " + Quote(shared_.string()) + " && TMPDIR=" + Quote(shared_.string()) +
        " XDG_STATE_HOME=" + Quote((log_ / "state").string()) + " exec " + Quote(KARDO_EDIT_BIN) +
        " " + arguments + " </dev/null >/dev/null 2>" + Quote((log_ / "err.txt").string());
    const pid_t pid = ::fork();
    if (pid == 0) {
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
      ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }
  // Waits for it; gives its exit code (128 + N for signal N), its lines in err_.
  int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    err_ = ReadFile(log_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  int Edit(const std::string& script, const std::string& arguments = "lv1.txt") {
    program_files::WriteFile(log_ / "s.txt", script);
    return Wait(Start("--headless --script " + Quote((log_ / "s.txt").string()) + " " + arguments));
  }
  // Until the recording holds `line`: the editor has had all its input up to there.
  void AwaitRecorded(const std::string& line) {
    for (int i = 0; i < 4000 && ReadFile(log_ / "r.txt").find(line) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(ReadFile(log_ / "r.txt").find(line), std::string::npos) << "no " << line;
  }
  // Ends a run that records into log/r.txt with `signal` once it has had all its input.
  int Signalled(const std::string& script, int signal, const std::string& last) {
    fs::remove(log_ / "r.txt");
    program_files::WriteFile(log_ / "s.txt", script);
    const pid_t pid = Start("--headless --script " + Quote((log_ / "s.txt").string()) +
                            " --record " + Quote((log_ / "r.txt").string()) + " lv1.txt");
    AwaitRecorded(last);
    ::kill(pid, signal);
    return Wait(pid);
  }
  void ExpectSaid(const std::string& piece, const std::string& when) {
    EXPECT_NE(err_.find(piece), std::string::npos) << when << ": no \"" << piece << "\" in\n"
                                                   << err_;
  }
  // Nothing in the secret folder but the victim, which is as it was.
  void ExpectVictimUntouched(const std::string& when) {
    EXPECT_TRUE(LookAt(secret_ / "victim") == victim_) << when;
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(secret_)) {
      ++entries;
      EXPECT_EQ(entry.path().filename(), "victim") << when;
    }
    EXPECT_EQ(entries, 1) << when;
  }

  test_support::TempFolder top_{"kardo-planted"};
  fs::path shared_, secret_, log_;
  Look victim_;
  std::string err_;
};

// The lines that say a planted recovery name was left alone.
std::string LeftAlone(const std::string& name, Plant plant) {
  return name + (plant == Plant::kTheirFile ? " belongs to another user; left alone"
                                            : " is a symbolic link; left alone");
}

TEST_F(Planted, NamesOfTheEditorsOwnPlantedByAnotherUserAreNeverFollowedTakenOrRemoved) {
  const std::string original = ReadFile(shared_ / "lv1.txt");
  const std::vector<std::string> names = OwnNames();
  for (const Plant plant : {Plant::kDangling, Plant::kToVictim, Plant::kTheirFile}) {
    const std::string kind = plant == Plant::kDangling   ? "dangling links"
                             : plant == Plant::kToVictim ? "links to a root-only file"
                                                         : "plain files of theirs";
    // The other user plants every name; its files are old enough for any sweep.
    std::string plants;
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string name = Quote(names[i]);
      if (plant == Plant::kDangling)
        plants += "ln -s " + Quote((secret_ / ("made-" + std::to_string(i))).string()) + " " +
                  name + "; ";
      if (plant == Plant::kToVictim)
        plants += "ln -s " + Quote((secret_ / "victim").string()) + " " + name + "; ";
      if (plant == Plant::kTheirFile)
        plants += "echo theirs " + std::to_string(i) + " > " + name +
                  " && touch -d '2 hours ago' " + name + "; ";
    }
    AsOther(plants);
    std::vector<Look> planted;
    for (const std::string& name : names) planted.push_back(LookAt(shared_ / name));
    for (size_t i = 0; i < names.size(); ++i)
      ASSERT_EQ(planted[i].uid, 65534u) << kind << ": " << names[i];

    // Edits, a picture, a save, a test-play, more edits: the tick limit keeps them in the
    // first free recovery name.
    EXPECT_EQ(Edit(Key(1, "4") + Click(2, 0, 0) + Key(5, "f12") + Key(7, "s") + Key(9, "t") +
                       Key(11, "space") + Key(14, "q") + Key(17, "2") + Click(18, 1, 1),
                   "--ticks 40 lv1.txt"),
              0)
        << kind << ": " << err_;
    ExpectSaid("kardo-edit: saved kardo0003.bmp", kind);
    for (int n = 1; n <= 10; ++n) {
      const std::string name =
          n == 1 ? "lv1.txt.recovered" : "lv1.txt.recovered-" + std::to_string(n);
      ExpectSaid("kardo-edit: " + LeftAlone(name, plant), kind);
    }
    ExpectSaid("the unsaved changes to lv1.txt are kept in lv1.txt.recovered-11", kind);
    EXPECT_EQ(AllNumbers((shared_ / "lv1.txt").string())[0], 4) << kind;

    // Ended by SIGTERM: the next free name, after the first start's offer is left.
    EXPECT_EQ(Signalled(Key(1, "x") + Key(3, "3") + Click(4, 2, 2) + "30 mouse 300 172 0\n",
                        SIGTERM, "30 mouse 300 172"),
              128 + SIGTERM)
        << kind << ": " << err_;
    ExpectSaid("unsaved changes to lv1.txt are kept in lv1.txt.recovered-11; r takes them up",
               kind);
    ExpectSaid("the unsaved changes to lv1.txt are kept in lv1.txt.recovered-12", kind);

    // Killed while it saves, over and over: nothing of its own may stay beyond the sweep.
    std::string busy;
    for (int n = 0; n < 40; ++n)
      busy += Key(3 + 3 * n, std::to_string(1 + n % 4)) + Click(4 + 3 * n, n % 15, 3) +
              Key(5 + 3 * n, "s");
    busy += "200 mouse 300 172 0\n";
    EXPECT_EQ(Signalled(Key(1, "x") + busy, SIGKILL, "59 key s"), 128 + SIGKILL) << kind;

    // The next start offers the newest of root's own, never a planted one: r takes it up
    // and s saves it, which removes it.
    const std::string twelfth = ReadFile(shared_ / "lv1.txt.recovered-12");
    EXPECT_EQ(Edit(Key(1, "r") + Key(3, "s") + Key(5, "q")), 0) << kind << ": " << err_;
    ExpectSaid(
        "unsaved changes to lv1.txt are kept in lv1.txt.recovered-12; r takes them up, "
        "d deletes them, any other key leaves them (1 older after it)",
        kind);
    EXPECT_EQ(ReadFile(shared_ / "lv1.txt"), twelfth) << kind;
    EXPECT_FALSE(fs::exists(shared_ / "lv1.txt.recovered-12")) << kind;
    // The older one next; d deletes it.
    EXPECT_EQ(Edit(Key(1, "d") + Key(3, "q")), 0) << kind << ": " << err_;
    ExpectSaid("unsaved changes to lv1.txt are kept in lv1.txt.recovered-11", kind);
    EXPECT_FALSE(fs::exists(shared_ / "lv1.txt.recovered-11")) << kind;
    // Nothing of root's is left to offer: the planted names are only said to be left alone.
    EXPECT_EQ(Edit(Key(1, "q")), 0) << kind << ": " << err_;
    EXPECT_EQ(err_.find("r takes them up"), std::string::npos) << kind << ": " << err_;
    ExpectSaid("kardo-edit: " + LeftAlone("lv1.txt.recovered", plant), kind);

    // A kill between a new file's making and its lock leaves it empty and unmarked (0600),
    // which no sweep may take while a save could still own it; once a minute old, the
    // next save's sweep takes it. Nothing else of a killed save may stay.
    int unlocked = 0;
    for (const auto& entry : fs::directory_iterator(shared_)) {
      struct stat st {};
      const std::string name = entry.path().filename().string();
      if (::lstat(entry.path().c_str(), &st) != 0 || st.st_uid != 0 ||
          name.find(".kardo-new-") == std::string::npos)
        continue;
      EXPECT_EQ(st.st_size, 0) << kind << ": " << name;
      EXPECT_EQ(st.st_mode & 07777, 0600u) << kind << ": " << name;
      fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::minutes(2));
      ++unlocked;
    }
    if (unlocked > 0) {
      std::cout << kind << ": " << unlocked << " new file(s) killed before their lock\n";
      EXPECT_EQ(Edit(Key(1, "s") + Key(3, "q")), 0) << kind << ": " << err_;
    }

    ExpectVictimUntouched(kind);
    for (size_t i = 0; i < names.size(); ++i)
      EXPECT_TRUE(LookAt(shared_ / names[i]) == planted[i]) << kind << ": " << names[i];
    // Of root's own only the level, the game's pictures and F12's picture are there: no
    // recovery file, new file or test-play level of its own.
    for (const auto& entry : fs::directory_iterator(shared_)) {
      struct stat st {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
      if (st.st_uid != 0) continue;
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "lv1.txt" || name == "kardo0003.bmp" ||
                  fs::path(name).extension() == ".bmp")
          << kind << ": " << name << " was left (mode " << std::oct << (st.st_mode & 07777)
          << std::dec << ", " << st.st_size << " bytes)";
    }
    // Back to the start for the next kind.
    for (const std::string& name : names) fs::remove(shared_ / name);
    fs::remove(shared_ / "kardo0003.bmp");
    program_files::WriteFile(shared_ / "lv1.txt", original);
  }
}

// The level itself as a link planted by the other user: refused at the start and by s,
// whatever the kernel's own setting, and the link and what it leads to stay as they were.
TEST_F(Planted, ALevelLinkOfAnotherUserInTheStickyFolderIsRefused) {
  for (const bool dangling : {false, true}) {
    const fs::path target = secret_ / (dangling ? "made-level" : "victim");
    AsOther("ln -s " + Quote(target.string()) + " lv2.txt");
    const Look link = LookAt(shared_ / "lv2.txt");
    const std::string refusal = "lv2.txt is a symbolic link of another user (uid 65534) in " +
                                shared_.string() +
                                ", a sticky folder that others can write; it is not followed";
    EXPECT_EQ(Edit(Key(1, "4") + Click(2, 0, 0) + Key(5, "s"), "--ticks 20 lv2.txt"), 0) << err_;
    ExpectSaid("kardo-edit: " + refusal, target.string());
    ExpectSaid("kardo-edit: cannot save: " + refusal, target.string());
    ExpectSaid("the unsaved changes to lv2.txt are kept in lv2.txt.recovered", target.string());
    program_files::WriteFile(log_ / "k.txt", "");
    const std::string game = "cd " + Quote(shared_.string()) + " && " + Quote(KARDO_BIN) +
                             " --headless --ticks 5 --level lv2.txt 2>" +
                             Quote((log_ / "k.txt").string()) + " >/dev/null";
    const int status = std::system(game.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
    EXPECT_NE(ReadFile(log_ / "k.txt").find("kardo: --level: " + refusal), std::string::npos)
        << ReadFile(log_ / "k.txt");
    EXPECT_TRUE(LookAt(shared_ / "lv2.txt") == link);
    ExpectVictimUntouched(target.string());
    fs::remove(shared_ / "lv2.txt");
    fs::remove(shared_ / "lv2.txt.recovered");
  }
}

// In a folder of root's own the level's link is followed, as documented: the file it leads
// to is saved, and the link stays a link.
TEST_F(Planted, InAFolderOfOnesOwnTheLevelsLinkIsFollowed) {
  const fs::path own = top_.path() / "own";
  fs::create_directory(own);
  fs::permissions(own, fs::perms(0755));
  test_support::CopyGameFiles(own);
  fs::rename(own / "lv1.txt", secret_ / "real.txt");
  fs::create_symlink(secret_ / "real.txt", own / "lv1.txt");
  program_files::WriteFile(log_ / "s.txt", Key(1, "4") + Click(2, 0, 0) + Key(5, "s"));
  const std::string line = "cd " + Quote(own.string()) + " && " + Quote(KARDO_EDIT_BIN) +
                           " --headless --ticks 20 --script " + Quote((log_ / "s.txt").string()) +
                           " lv1.txt 2>" + Quote((log_ / "err.txt").string());
  EXPECT_EQ(std::system(line.c_str()), 0) << ReadFile(log_ / "err.txt");
  EXPECT_TRUE(fs::is_symlink(own / "lv1.txt"));
  EXPECT_EQ(AllNumbers((secret_ / "real.txt").string())[0], 4);
}

}  // namespace
}  // namespace editor_test
