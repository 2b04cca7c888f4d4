// make install as a user meets it: the tree installed into a stage DESTDIR, the installed
// game run from other folders, the manual pages, the headers, and programs of one's own
// built out of tree against the installed library with CMake and with pkg-config.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "tests/install/install_harness.h"

namespace install_test {
namespace {

const fs::path kPrefix = KARDO_INSTALL_PREFIX;

class InstallTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    root_ = KARDO_STAGE_DIR;
    installed_ = root_ / kPrefix.relative_path();
    ASSERT_TRUE(fs::is_regular_file(installed_ / KARDO_INSTALL_BINDIR / "kardo"))
        << "no installation in " << root_ << ": run the tests through ctest, whose "
        << "install_stage test makes it";
  }

  fs::path Bin(const std::string& program) const {
    return installed_ / KARDO_INSTALL_BINDIR / program;
  }

  // The game's trace of the standard script, played by `program` in `folder`.
  // The exit code must be 0 unless `any_exit` is given.
  std::string Trace(const fs::path& folder, const std::string& program,
                    const std::string& extra = "", bool any_exit = false) {
    const fs::path script = scratch_ / "game.txt";
    WriteFile(script, kGameScript);
    const fs::path trace = scratch_ / "trace.csv";
    fs::remove(trace);
    const int code = RunIn(folder, program,
                           "--headless --script " + Quote(script.string()) + " --ticks " +
                               kGameTicks + " --trace " + Quote(trace.string()) + " " + extra,
                           "HOME=" + Quote(Folder("home").string()));
    if (!any_exit) {
      EXPECT_EQ(code, 0) << err_;
    }
    return ReadFile(trace);
  }

  fs::path root_;       // the DESTDIR, installed by the install_stage test
  fs::path installed_;  // the prefix inside it
};

// The width and height of a PNG file, from its IHDR chunk; 0 x 0 when it is none.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto u32 = [&png](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(png[at + i]);
    return v;
  };
  return {u32(16), u32(20)};
}

TEST_F(InstallTest, TheInstallHoldsTheProgramsTheirDataAndTheLibrary) {
  const std::string bin = KARDO_INSTALL_BINDIR, lib = KARDO_INSTALL_LIBDIR;
  const std::vector<std::string> files = {
      bin + "/kardo",
      bin + "/kardo-edit",
      bin + "/kardo-view",
      bin + "/kardo-modes",
      "share/kardo/lv1.txt",
      "share/kardo/scorebar.bmp",
      "share/kardo/titbalk.bmp",
      "share/kardo/underbar.bmp",
      "share/kardo/bALL.bmp",
      "share/kardo/block.bmp",
      "share/applications/kardo.desktop",
      "share/applications/kardo-edit.desktop",
      "share/man/man6/kardo.6.gz",
      "share/man/man6/kardo-edit.6.gz",
      "share/man/man1/kardo-view.1.gz",
      "share/man/man1/kardo-modes.1.gz",
      "share/doc/kardo/README.md",
      "share/doc/kardo/NOT-BUGS.md",
      "share/doc/kardo/copyright",
      "share/doc/kardo/html/index.html",
      "include/kardo/svga/svga.h",
      "include/kardo/core/core.h",
      "include/kardo/host/program.h",
      "include/kardo/platform/machine.h",
      "include/kardo/imaging/imaging.h",
      "include/kardo/mouse/mouse.h",
      lib + "/libkardo_platform.a",
      lib + "/libkardo_svga.a",
      lib + "/libkardo_program.a",
      lib + "/cmake/Kardo/KardoConfig.cmake",
      lib + "/cmake/Kardo/KardoConfigVersion.cmake",
      lib + "/cmake/Kardo/KardoTargets.cmake",
      lib + "/pkgconfig/kardo.pc",
  };
  for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(installed_ / file)) << file;
  for (const char* program : {"kardo", "kardo-edit", "kardo-view", "kardo-modes"})
    EXPECT_EQ(::access((installed_ / bin / program).c_str(), X_OK), 0) << program;
  // The data are the tree's own files.
  for (const char* name : {"lv1.txt", "block.bmp"})
    EXPECT_EQ(ReadFile(installed_ / "share/kardo" / name),
              ReadFile(fs::path(KARDO_SOURCE_DIR) / "assets" / name))
        << name;
  // The game and the editor each have a menu entry in Games, with the game's icon.
  for (const std::string program : {"kardo", "kardo-edit"}) {
    const fs::path entry = installed_ / "share/applications" / (program + ".desktop");
    const std::string desktop = ReadFile(entry);
    EXPECT_NE(desktop.find("\nCategories=Game;ArcadeGame;\n"), std::string::npos) << desktop;
    // The editor takes the file it is opened with, so "Open with" gives it the level.
    const std::string exec = program == "kardo-edit" ? program + " %f" : program;
    EXPECT_NE(desktop.find("\nExec=" + exec + "\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=kardo\n"), std::string::npos) << desktop;
    EXPECT_EQ(Shell("desktop-file-validate " + Quote(entry.string())), 0) << out_ << err_;
    EXPECT_EQ(out_ + err_, "");
  }
  for (uint32_t size : {32u, 64u, 128u}) {
    const std::string dir = std::to_string(size) + "x" + std::to_string(size);
    const auto [w, h] =
        PngSize(ReadFile(installed_ / "share/icons/hicolor" / dir / "apps/kardo.png"));
    EXPECT_EQ(w, size) << dir;
    EXPECT_EQ(h, size) << dir;
  }
  // No installed header includes SDL.
  for (const auto& entry : fs::recursive_directory_iterator(installed_ / "include/kardo")) {
    if (!entry.is_regular_file()) continue;
    for (const std::string& line : Lines(ReadFile(entry.path()))) {
      if (line.find("#include") == std::string::npos) continue;
      EXPECT_EQ(line.find("SDL"), std::string::npos) << entry.path() << ": " << line;
    }
  }
}

TEST_F(InstallTest, TheIconsAreTheSameOnEveryDrawing) {
  const fs::path again = Folder("icons");
  ASSERT_EQ(Shell(Quote(KARDO_PYTHON) + " " +
                  Quote((fs::path(KARDO_SOURCE_DIR) / "assets/make_artwork.py").string()) +
                  " --icons " + Quote(again.string())),
            0)
      << err_;
  for (const char* size : {"32", "64", "128"}) {
    const std::string dir = std::string(size) + "x" + size;
    EXPECT_EQ(ReadFile(again / ("kardo-" + std::string(size) + ".png")),
              ReadFile(installed_ / "share/icons/hicolor" / dir / "apps/kardo.png"))
        << size;
  }
}

TEST_F(InstallTest, TheInstalledGameRunsFromAnEmptyFolderAsTheTreesGameInItsAssets) {
  const fs::path tree = Folder("tree");
  CopyAssets(tree);
  const std::string expected = Trace(tree, KARDO_BIN);
  ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 300) << expected;
  const std::string installed = Trace(Folder("empty"), Bin("kardo").string());
  EXPECT_EQ(installed, expected);
  // The same from a folder deeper down, nowhere near the install.
  EXPECT_EQ(Trace(Folder("elsewhere/deeper"), Bin("kardo").string()), expected);
}

TEST_F(InstallTest, APlayersOwnLevelInTheCurrentFolderWins) {
  // One row of bricks high up, then nothing: another game than the installed level.
  std::string level;
  for (int row = 0; row < 15; ++row) {
    for (int column = 0; column < 13; ++column)
      level += std::string(column ? ", " : "") + (row == 2 ? "1" : "0");
    level += "\n";
  }
  const fs::path tree = Folder("tree");
  CopyAssets(tree);
  const std::string standard = Trace(tree, KARDO_BIN);
  WriteFile(tree / "lv1.txt", level);
  const std::string own = Trace(tree, KARDO_BIN);
  ASSERT_NE(own, standard);
  // In the player's folder only the level, and under the name as DOS would take it.
  const fs::path player = Folder("player");
  WriteFile(player / "LV1.TXT", level);
  EXPECT_EQ(Trace(player, Bin("kardo").string()), own);
}

TEST_F(InstallTest, WithDirThatFolderAloneIsRead) {
  // The level is missing there: the game stops at its error report before any frame.
  const std::string trace =
      Trace(Folder("here"), Bin("kardo").string(), "--dir " + Quote(Folder("dir").string()), true);
  EXPECT_EQ(Lines(trace).size(), 1u) << trace;
  EXPECT_EQ(trace.rfind("tick,", 0), 0u) << trace;
}

// Where F12 puts the picture.
struct ScreenshotCase {
  const char* name;
  bool read_only_folder;  // the current folder cannot take a file
  const char* user_dirs;  // the user's user-dirs.dirs; null for none
  bool make_pictures;     // the pictures folder exists
  const char* expected;   // "here", "pictures" or "home"
};

void PrintTo(const ScreenshotCase& c, std::ostream* out) { *out << c.name; }

class ScreenshotTest : public InstallTest, public ::testing::WithParamInterface<ScreenshotCase> {};

TEST_P(ScreenshotTest, F12WritesWhereItCan) {
  const ScreenshotCase& c = GetParam();
  const fs::path home = Folder("home");
  const fs::path pictures = home / "Bilder";
  if (c.make_pictures) fs::create_directories(pictures);
  const fs::path config = Folder("config");
  if (c.user_dirs != nullptr) WriteFile(config / "user-dirs.dirs", c.user_dirs);
  // /proc takes no new file from anyone, root included, where a folder without write
  // permission would still take root's; the level and artwork come from the data folder.
  const fs::path folder = c.read_only_folder ? fs::path("/proc") : Folder("here");
  const fs::path script = scratch_ / "f12.txt";
  WriteFile(script, "3 key space\n10 key f12\n");
  ASSERT_EQ(RunIn(folder, Bin("kardo").string(),
                  "--headless --script " + Quote(script.string()) + " --ticks 20",
                  "HOME=" + Quote(home.string()) + " XDG_CONFIG_HOME=" + Quote(config.string())),
            0)
      << err_;
  const std::string where = c.expected;
  const fs::path expected = where == "here"       ? folder / "kardo0000.bmp"
                            : where == "pictures" ? pictures / "kardo0000.bmp"
                                                  : home / "kardo0000.bmp";
  const Bmp picture{ReadFile(expected)};
  ASSERT_TRUE(picture.Valid()) << expected << "\n" << err_;
  EXPECT_EQ(picture.Width(), 320);
  EXPECT_EQ(picture.Height(), 200);
  // The terminal line names the file: the bare name in the current folder, else the path.
  const std::string named = where == "here" ? "kardo0000.bmp" : expected.string();
  EXPECT_NE(err_.find("saved " + named + "\n"), std::string::npos) << err_;
  // Nothing went anywhere else.
  for (const fs::path& other : {home / "kardo0000.bmp", pictures / "kardo0000.bmp"}) {
    if (other != expected) {
      EXPECT_FALSE(fs::exists(other)) << other;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, ScreenshotTest,
    ::testing::Values(ScreenshotCase{"WritableCurrentFolder", false,
                                     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", true, "here"},
                      ScreenshotCase{"ReadOnlyToThePicturesFolder", true,
                                     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", true, "pictures"},
                      ScreenshotCase{"ReadOnlyWithoutPicturesFolderToHome", true, nullptr, false,
                                     "home"},
                      ScreenshotCase{"ReadOnlyWithAMissingPicturesFolderToHome", true,
                                     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", false, "home"}),
    [](const ::testing::TestParamInfo<ScreenshotCase>& info) { return info.param.name; });

TEST_F(InstallTest, F12InAFolderWithoutWritePermissionGoesToThePicturesFolder) {
  // Permissions do not bind root, and the decision is made by trying, so the game runs as
  // an unprivileged user: as itself when the test is not root, through setpriv when it is.
  const fs::path home = Folder("home");
  const fs::path config = Folder("config");
  const fs::path folder = Folder("locked");
  std::string user;
  fs::path kardo = Bin("kardo");
  if (::geteuid() == 0) {
    ASSERT_EQ(Shell("command -v setpriv"), 0)
        << "setpriv (util-linux) is needed to run the game as an unprivileged user";
    user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    for (const fs::path& own : {home, config}) ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    // The stage may lie in a folder closed to that user (a clone in a private temporary
    // folder): the game and its data folder are copied to where it can read them, keeping
    // their places relative to each other.
    const fs::path game = scratch_ / "game";
    const fs::path bin = game / KARDO_INSTALL_BINDIR;
    fs::create_directories(bin);
    fs::copy_file(Bin("kardo"), bin / "kardo");
    const fs::path data = fs::relative(installed_ / "share/kardo", installed_);
    fs::create_directories(game / data.parent_path());
    fs::copy(installed_ / data, game / data, fs::copy_options::recursive);
    kardo = bin / "kardo";
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(scratch_, readable);
    for (const auto& entry : fs::recursive_directory_iterator(game))
      fs::permissions(entry.path(), readable);
    fs::permissions(game, readable);
  }
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  ASSERT_NE(Shell("cd " + Quote(folder.string()) + " && " + user + "touch probe"), 0)
      << "the folder is open to the user the game runs as";
  const fs::path script = scratch_ / "f12.txt";
  WriteFile(script, "3 key space\n10 key f12\n");
  ASSERT_EQ(Shell("cd " + Quote(folder.string()) + " && env HOME=" + Quote(home.string()) +
                  " XDG_CONFIG_HOME=" + Quote(config.string()) + " " + user +
                  Quote(kardo.string()) + " --headless --script " +
                  Quote(script.string()) + " --ticks 20"),
            0)
      << err_;
  EXPECT_TRUE(Bmp{ReadFile(home / "kardo0000.bmp")}.Valid()) << err_;
  EXPECT_FALSE(fs::exists(folder / "kardo0000.bmp"));
}

TEST_F(InstallTest, EveryInstalledHeaderCompilesOnItsOwnWithoutSdl) {
  const fs::path include = installed_ / "include/kardo";
  int headers = 0;
  for (const auto& entry : fs::recursive_directory_iterator(include)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
    ++headers;
    const std::string relative = fs::relative(entry.path(), include).string();
    // Only the installed folder on the include path, not the tree and not SDL's.
    EXPECT_EQ(
        Shell("cd " + Quote(scratch_.string()) + " && echo '#include \"" + relative + "\"' | " +
              Quote(KARDO_CXX) + " -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I " +
              Quote(include.string()) + " -x c++ -"),
        0)
        << relative << "\n"
        << err_;
  }
  EXPECT_GE(headers, 20);
}

// The installed headers are exactly those that the README's table of headers names.
TEST_F(InstallTest, TheInstalledHeadersAreTheReadmesTable) {
  std::set<std::string> named;
  bool in_table = false;
  for (const std::string& line : Lines(ReadFile(fs::path(KARDO_SOURCE_DIR) / "README.md"))) {
    if (line.rfind("| header |", 0) == 0) in_table = true;
    if (!in_table) continue;
    if (line.rfind("|", 0) != 0) break;
    // The first column: one or more `layer/name.h`.
    const std::string first = line.substr(1, line.find('|', 1) - 1);
    for (size_t at = first.find('`'); at != std::string::npos; at = first.find('`', at)) {
      const size_t end = first.find('`', at + 1);
      if (end == std::string::npos) break;
      named.insert(first.substr(at + 1, end - at - 1));
      at = end + 1;
    }
  }
  ASSERT_FALSE(named.empty()) << "README.md holds no table of headers";
  const fs::path include = installed_ / "include/kardo";
  std::set<std::string> installed;
  for (const auto& entry : fs::recursive_directory_iterator(include))
    if (entry.is_regular_file()) installed.insert(fs::relative(entry.path(), include).string());
  EXPECT_EQ(installed, named);
}

// Every path under `root`, folders with a trailing "/", sorted.
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    paths.push_back(fs::relative(entry.path(), root).string() +
                    (entry.is_directory() && !entry.is_symlink() ? "/" : ""));
  std::sort(paths.begin(), paths.end());
  return paths;
}

// make install and make uninstall with the same PREFIX and DESTDIR: the uninstall leaves
// the tree as it was before, folders that were there already and a user's files in them
// included; a second install over the first changes nothing of that.
TEST_F(InstallTest, UninstallLeavesTheTreeAsItWasBeforeTheInstall) {
  const fs::path root = Folder("root");
  const std::string prefix = "/opt/games/kardo";
  // A folder of the prefix that exists already, with a file of someone else's in it.
  fs::create_directories(root / "opt/games/kardo/bin");
  WriteFile(root / "opt/games/kardo/bin/other", "#!/bin/sh\n");
  fs::create_directories(root / "opt/games/kardo/share/man");
  const std::vector<std::string> before = Tree(root);
  const std::string script =
      Quote((fs::path(KARDO_SOURCE_DIR) / "cmake/InstallTree.cmake").string());
  const std::string env = "DESTDIR=" + Quote(root.string()) + " ";
  const std::string install = env + Quote(KARDO_CMAKE) + " -DACTION=install -DBUILD=" +
                              Quote(KARDO_BINARY_DIR) + " -DPREFIX=" + prefix + " -P " + script;
  const std::string uninstall =
      env + Quote(KARDO_CMAKE) + " -DACTION=uninstall -DPREFIX=" + prefix + " -P " + script;
  ASSERT_EQ(Shell(install), 0) << out_ << err_;
  // A prefix that CMake and pkg-config do not search gets the two lines a program of one's
  // own needs, naming the prefix and the folder of kardo.pc.
  EXPECT_NE(out_.find("  cmake -DCMAKE_PREFIX_PATH=" + prefix + " ...\n"), std::string::npos)
      << out_;
  EXPECT_NE(out_.find("  PKG_CONFIG_PATH=" + prefix + "/" + KARDO_INSTALL_LIBDIR +
                      "/pkgconfig pkg-config --cflags --libs kardo\n"),
            std::string::npos)
      << out_;
  // The install is the one the tests look at, under another prefix.
  std::vector<std::string> installed;
  for (const std::string& path : Tree(root / "opt/games/kardo"))
    if (path.back() != '/') installed.push_back(path);
  std::vector<std::string> staged;
  for (const std::string& path : Tree(installed_))
    if (path.back() != '/') staged.push_back(path);
  staged.push_back("bin/other");
  staged.push_back("share/kardo/installed-files.txt");
  std::sort(staged.begin(), staged.end());
  ASSERT_EQ(installed, staged);
  ASSERT_EQ(Shell(install), 0) << out_ << err_;
  ASSERT_EQ(Shell(uninstall), 0) << out_ << err_;
  EXPECT_EQ(Tree(root), before);
  // Nothing is installed there any more: a second uninstall says so and fails.
  EXPECT_NE(Shell(uninstall), 0);
  EXPECT_NE(err_.find("Kardo is not installed in"), std::string::npos) << err_;
  EXPECT_EQ(Tree(root), before);
}

// The option names of a --help, in order: the first word of each entry of "options:".
std::vector<std::string> HelpOptions(const std::string& help) {
  std::vector<std::string> options;
  bool in_options = false;
  for (const std::string& line : Lines(help)) {
    if (line.empty() || line[0] != ' ') {
      in_options = line == "options:";
      continue;
    }
    if (in_options && line.rfind("  -", 0) == 0)
      options.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return options;
}

// A manual page's sections, and the option names its OPTIONS section describes, in order:
// each entry is a line that starts with the option in bold.
struct ManPage {
  std::vector<std::string> sections;
  std::vector<std::string> options;
  std::string name_line;  // the text of NAME
};

ManPage ReadManPage(const std::string& roff) {
  ManPage page;
  std::string section;
  for (const std::string& line : Lines(roff)) {
    if (line.rfind(".SH ", 0) == 0) {
      section = line.substr(4);
      if (section.size() > 1 && section.front() == '"') section = section.substr(1, section.size() - 2);
      page.sections.push_back(section);
      continue;
    }
    if (section == "NAME" && !line.empty() && line[0] != '.') page.name_line += line;
    if (section != "OPTIONS" || line.rfind("\\fB\\-", 0) != 0) continue;
    std::string option = line.substr(3, line.find("\\fR") - 3);
    for (size_t at; (at = option.find("\\-")) != std::string::npos;) option.erase(at, 1);
    page.options.push_back(option);
  }
  return page;
}

// The manual pages are written by hand and must not drift from the programs: each lists
// the options of its program's --help, has the sections a reader looks for, and reads
// cleanly in man and in mandoc's lint. The installed page is the built one, compressed.
TEST_F(InstallTest, TheManualPagesDescribeTheOptionsOfHelpInTheUsualSections) {
  const std::vector<std::string> common = {"NAME",        "SYNOPSIS", "DESCRIPTION", "OPTIONS",
                                           "EXIT STATUS", "EXAMPLES", "SEE ALSO"};
  struct Expected {
    std::string name, section;
    std::vector<std::string> more;  // sections beside the common ones
  };
  const std::vector<Expected> programs = {
      {"kardo", "6", {"KEYS", "FILES", "ENVIRONMENT"}},
      {"kardo-edit", "6", {"KEYS", "FILES"}},
      {"kardo-view", "1", {"KEYS"}},
      {"kardo-modes", "1", {}},
  };
  ASSERT_EQ(programs.size(), static_cast<size_t>(KARDO_PROGRAM_COUNT));
  for (const Expected& program : programs) {
    SCOPED_TRACE(program.name);
    const fs::path built = fs::path(KARDO_BINARY_DIR) / "install-files/man" /
                           (program.name + "." + program.section);
    const std::string roff = ReadFile(built);
    ASSERT_FALSE(roff.empty()) << built;
    const ManPage page = ReadManPage(roff);
    ASSERT_EQ(Shell(Quote(Bin(program.name).string()) + " --help"), 0);
    EXPECT_EQ(page.options, HelpOptions(out_));
    EXPECT_GE(page.options.size(), 3u);
    for (const std::vector<std::string>* list : {&common, &program.more})
      for (const std::string& section : *list)
        EXPECT_NE(std::find(page.sections.begin(), page.sections.end(), section),
                  page.sections.end())
            << section;
    // NAME is the program and a one-line summary, as whatis and apropos read it.
    std::string escaped;
    for (char c : program.name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_EQ(page.name_line.rfind(escaped + " \\- ", 0), 0u) << page.name_line;
    // The exit codes of every program.
    for (const char* code : {"\n\\fB0\\fR\n", "\n\\fB1\\fR\n", "\n\\fB2\\fR\n"})
      EXPECT_NE(roff.find(code), std::string::npos) << code;
    if (std::string(KARDO_MANDOC).empty()) {
      ADD_FAILURE() << "mandoc is missing: tools/install-deps.sh test installs it";
    } else {
      EXPECT_EQ(Shell(Quote(KARDO_MANDOC) + " -Tlint -W warning " + Quote(built.string()) +
                      " 2>&1"),
                0);
      EXPECT_EQ(out_, "");
    }
    const fs::path installed = installed_ / "share/man" / ("man" + program.section) /
                               (program.name + "." + program.section + ".gz");
    ASSERT_EQ(Shell("gzip -dc " + Quote(installed.string())), 0) << installed;
    EXPECT_EQ(out_, roff) << installed;
    ASSERT_EQ(Shell("MANWIDTH=80 man --warnings -E UTF-8 -l " + Quote(installed.string()) +
                    " 2>&1 >/dev/null"),
              0);
    EXPECT_EQ(out_, "");
  }
}

// A program of one's own, built out of tree both ways and run headless.
class OutOfTreeTest : public InstallTest {
 protected:
  // Builds the folder's program with CMake against the install; gives the executable.
  fs::path BuildWithCMake(const fs::path& source, const std::string& name) {
    const fs::path build = Folder("cmake-" + name);
    EXPECT_EQ(Shell(Quote(KARDO_CMAKE) + " -S " + Quote(source.string()) + " -B " +
                    Quote(build.string()) + " -DCMAKE_CXX_COMPILER=" + Quote(KARDO_CXX) +
                    " -DCMAKE_PREFIX_PATH=" + Quote(installed_.string()) + " && " +
                    Quote(KARDO_CMAKE) + " --build " + Quote(build.string())),
              0)
        << out_ << err_;
    return build / name;
  }
  // Compiles the folder's sources with the flags pkg-config gives; gives the executable.
  fs::path BuildWithPkgConfig(const fs::path& source, const std::string& name) {
    const fs::path out = Folder("pkg-config-" + name) / name;
    EXPECT_EQ(Shell("PKG_CONFIG_PATH=" +
                    Quote((installed_ / KARDO_INSTALL_LIBDIR / "pkgconfig").string()) +
                    " && export PKG_CONFIG_PATH && cd " + Quote(source.string()) + " && " +
                    Quote(KARDO_CXX) + " -Wall -Wextra -o " + Quote(out.string()) +
                    " *.cpp $(pkg-config --cflags --libs kardo)"),
              0)
        << out_ << err_;
    return out;
  }
  // Runs a program headless for a few hundred keyboard polls, or until it waits for a key
  // with nothing left to give it; gives the dump. A program that needs a picture to show
  // (exit code 2 without one) gets one of the artwork's.
  Bmp Dump(const fs::path& program) {
    const fs::path folder = Folder("run");
    CopyAssets(folder);
    const fs::path dump = folder / "dump.bmp";
    fs::remove(dump);
    const std::string run =
        "cd " + Quote(folder.string()) + " && timeout 120 " + Quote(program.string());
    int code = Shell(run + " --headless --ticks 300 --dump dump.bmp");
    if (code == 2) code = Shell(run + " --headless --ticks 300 --dump dump.bmp block.bmp");
    EXPECT_EQ(code, 0) << program << "\n" << err_;
    return Bmp{ReadFile(dump)};
  }
  // What a terminal program (one without --dump) prints about the game's block.bmp; empty
  // for any other program.
  std::string TerminalOutput(const fs::path& program) {
    const fs::path folder = Folder("run");
    CopyAssets(folder);
    const std::string run =
        "cd " + Quote(folder.string()) + " && timeout 120 " + Quote(program.string());
    EXPECT_EQ(Shell(run + " --help"), 0) << program;
    if (out_.find("--dump") != std::string::npos) return "";
    EXPECT_EQ(Shell(run + " block.bmp"), 0) << program << "\n" << err_;
    return out_;
  }
};

TEST_F(OutOfTreeTest, ASmallProgramBuildsWithCMakeAndWithPkgConfigAndDraws) {
  const fs::path hello = fs::path(KARDO_SOURCE_DIR) / "tests/install/hello";
  // The pkg-config way is the folder's own Makefile.
  const fs::path made = Folder("make") / "hello";
  ASSERT_EQ(
      Shell("PKG_CONFIG_PATH=" + Quote((installed_ / KARDO_INSTALL_LIBDIR / "pkgconfig").string()) +
            " make -s -C " + Quote(hello.string()) + " CXX=" + Quote(KARDO_CXX) +
            " OUT=" + Quote(made.string())),
      0)
      << out_ << err_;
  for (const fs::path& program : {BuildWithCMake(hello, "hello"), made}) {
    const Bmp dump = Dump(program);
    ASSERT_TRUE(dump.Valid()) << program;
    EXPECT_EQ(dump.Width(), 320);
    EXPECT_EQ(dump.Height(), 200);
    EXPECT_EQ(dump.Bits(), 8);
    // The box from (10, 20) to (109, 69) in colour 14, the circle of radius 30 at
    // (200, 120) in colour 15, black elsewhere.
    EXPECT_EQ(dump.Index(10, 20), 14);
    EXPECT_EQ(dump.Index(109, 69), 14);
    EXPECT_EQ(dump.Index(110, 69), 0);
    EXPECT_EQ(dump.Index(9, 20), 0);
    EXPECT_EQ(dump.Index(200, 120), 15);
    EXPECT_EQ(dump.Index(200, 91), 15);
    EXPECT_EQ(dump.Index(200, 88), 0);
    EXPECT_EQ(dump.Index(319, 199), 0);
  }
}

// The README's program that asks for its mode and sets its palette, taken from the README
// as it stands and built against the install.
TEST_F(OutOfTreeTest, TheReadmesPaletteProgramBuildsAndDraws) {
  const std::string readme = ReadFile(fs::path(KARDO_SOURCE_DIR) / "README.md");
  const size_t start = readme.find("// ramp.cpp");
  ASSERT_NE(start, std::string::npos) << "README.md no longer holds ramp.cpp";
  const size_t end = readme.find("```", start);
  ASSERT_NE(end, std::string::npos);
  const fs::path source = Folder("ramp-source");
  WriteFile(source / "ramp.cpp", readme.substr(start, end - start));
  WriteFile(source / "CMakeLists.txt",
            "cmake_minimum_required(VERSION 3.20)\nproject(ramp CXX)\n"
            "set(CMAKE_CXX_STANDARD 20)\nfind_package(Kardo REQUIRED)\n"
            "add_executable(ramp ramp.cpp)\n"
            "target_link_libraries(ramp PRIVATE Kardo::svga Kardo::window)\n");
  const fs::path ramp = BuildWithCMake(source, "ramp");
  const Bmp dump = Dump(ramp);
  ASSERT_TRUE(dump.Valid());
  EXPECT_EQ(dump.Width(), 640);
  EXPECT_EQ(dump.Height(), 480);
  EXPECT_EQ(dump.Bits(), 8);
  // Bars of colours 16 to 79 from row 40 down, ten pixels wide; the ramp's own colours.
  EXPECT_EQ(dump.Index(0, 40), 16);
  EXPECT_EQ(dump.Index(635, 479), 79);
  EXPECT_EQ(dump.Index(325, 300), 48);
  EXPECT_EQ(dump.Red(16), 0);
  EXPECT_EQ(dump.Red(79), 255);
  EXPECT_EQ(dump.Green(48), 65);  // 64 on the 8-bit scale, 16 in the DAC, widened again
  EXPECT_EQ(dump.Blue(79), 0);
  // The scaled title: white pixels in the top rows, none at the first pixel.
  int white = 0;
  for (int y = 8; y < 40; ++y)
    for (int x = 8; x < 72; ++x) white += dump.Index(x, y) == 15;
  EXPECT_GT(white, 100);
  // Without VBE it says why and ends with exit code 1.
  const fs::path folder = Folder("run");
  EXPECT_EQ(Shell("cd " + Quote(folder.string()) + " && timeout 120 " + Quote(ramp.string()) +
                  " --headless --adapter novbe"),
            1);
  EXPECT_NE(out_.find("VESA not supported"), std::string::npos) << out_ << err_;
}

TEST_F(OutOfTreeTest, EveryExampleBuildsBothWaysToTheSamePicture) {
  const fs::path examples = fs::path(KARDO_SOURCE_DIR) / "examples";
  ASSERT_TRUE(fs::is_directory(examples)) << "the examples are missing: no " << examples.string();
  int built = 0;
  for (const auto& entry : fs::directory_iterator(examples)) {
    if (!fs::exists(entry.path() / "CMakeLists.txt")) continue;
    ++built;
    const std::string name = entry.path().filename().string();
    const fs::path cmake_built = BuildWithCMake(entry.path(), name);
    const fs::path pkg_config_built = BuildWithPkgConfig(entry.path(), name);
    if (const std::string output = TerminalOutput(cmake_built); !output.empty()) {
      EXPECT_EQ(TerminalOutput(pkg_config_built), output) << name;
      continue;
    }
    const Bmp with_cmake = Dump(cmake_built);
    const Bmp with_pkg_config = Dump(pkg_config_built);
    ASSERT_TRUE(with_cmake.Valid()) << name;
    EXPECT_GT(with_cmake.Width(), 0) << name;
    EXPECT_TRUE(with_cmake.bytes == with_pkg_config.bytes) << name;
  }
  EXPECT_GT(built, 0);
}

}  // namespace
}  // namespace install_test
