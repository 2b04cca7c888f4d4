// The Debian packages that `make package` built (the package_build test): their files,
// their control fields, lintian's verdict, and the game run from the unpacked package.
// Built a second time for the packages of another architecture (make package ARCH=arm64),
// whose programs run under an emulator and whose contents must be those of this
// machine's packages.
#include <algorithm>
#include <iostream>
#include <map>

#include "tests/install/install_harness.h"

// How this machine runs the packages' programs (empty: as they are), and how a program of
// that architecture is built against the library package: the extra CMake arguments and the
// environment for pkg-config.
#ifndef KARDO_PACKAGE_RUNNER
#define KARDO_PACKAGE_RUNNER ""
#endif
#ifndef KARDO_HELLO_CMAKE_ARGS
// This goes into the shell command without quotes, so it may hold several arguments separated by
// spaces. Empty, it adds nothing but a space.
#define KARDO_HELLO_CMAKE_ARGS ""
#endif
#ifndef KARDO_PKG_CONFIG_ENV
// Stands in front of PKG_CONFIG_PATH= on the make command line, so it has to be written as
// NAME=value assignments, or as something else the shell accepts in that place.
#define KARDO_PKG_CONFIG_ENV ""
#endif

namespace install_test {
namespace {

// The program as a shell word, behind the emulator where there is one.
std::string Runnable(const std::string& program) {
  // The runner stays unquoted so that it can carry arguments of its own. Only the program's path
  // is quoted, since that one may hold spaces.
  const std::string runner = KARDO_PACKAGE_RUNNER;
  return runner.empty() ? Quote(program) : runner + " " + Quote(program);
}

// The one file in the package folder named NAME_VERSION_ARCH.deb.
fs::path Package(const std::string& name, const fs::path& dir = KARDO_PACKAGE_DIR) {
  // The underscore right after the name keeps the two packages apart: "kardo_" does not begin the
  // file name "kardo-dev_...", so asking for kardo finds only the game's package.
  const std::string prefix = name + "_" + KARDO_PACKAGE_VERSION + "_";
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string file = entry.path().filename().string();
    // rfind with position 0 can match only at the very start, so it is a test for "begins with".
    // The extension leaves out other build products that share the prefix.
    if (file.rfind(prefix, 0) == 0 && entry.path().extension() == ".deb")
      found.push_back(entry.path());
  }
  // No match and several matches both fail here, the latter when packages of two architectures
  // share a folder. The check does not end the test: callers go on with the first match or an
  // empty path.
  EXPECT_EQ(found.size(), 1u) << name;
  return found.empty() ? fs::path() : found.front();
}

// Contents and Field both run a command through Shell and then read its output from out_. The next
// command replaces out_ and err_, so a test that needs a text for longer must copy it first.
class PackageTest : public ScratchTest {
 protected:
  // The paths a package holds, as dpkg-deb lists them ("usr/games/kardo").
  std::vector<std::string> Contents(const fs::path& deb) {
    // dpkg-deb writes the package's files as a tar stream, which tar lists one path a line, so
    // nothing is unpacked to disk.
    EXPECT_EQ(Shell(Quote(KARDO_DPKG_DEB) + " --fsys-tarfile " + Quote(deb.string()) + " | tar -t"),
              0)
        << err_;
    std::vector<std::string> paths;
    for (std::string line : Lines(out_)) {
      // "./usr/games/kardo" becomes "usr/games/kardo". The root entry "./" becomes empty, which is
      // why the next line asks for empty before it calls back(). Folders such as "usr/games/" keep
      // their slash and are dropped there.
      if (line.rfind("./", 0) == 0) line = line.substr(2);
      if (!line.empty() && line.back() != '/') paths.push_back(line);
    }
    return paths;
  }
  // Asked for a single field, dpkg-deb prints the value without the field's name. Only the
  // newlines at the end are removed, so a description of several lines keeps its inner ones. The
  // field name is not quoted and must be a plain word.
  std::string Field(const fs::path& deb, const std::string& field) {
    EXPECT_EQ(Shell(Quote(KARDO_DPKG_DEB) + " --field " + Quote(deb.string()) + " " + field), 0);
    std::string value = out_;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
};

// Compares whole paths: a folder's name or the beginning of a path does not count as held.
bool Holds(const std::vector<std::string>& paths, const std::string& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

TEST_F(PackageTest, TheGamePackageHoldsTheProgramsDataAndDocuments) {
  const std::vector<std::string> paths = Contents(Package("kardo"));
  // Each listed file has to be there, while further files in the package do not fail the test.
  for (const char* path : {"usr/games/kardo",
                           "usr/games/kardo-edit",
                           "usr/games/kardo-view",
                           "usr/games/kardo-modes",
                           "usr/share/kardo/lv1.txt",
                           "usr/share/kardo/scorebar.bmp",
                           "usr/share/kardo/titbalk.bmp",
                           "usr/share/kardo/underbar.bmp",
                           "usr/share/kardo/bALL.bmp",
                           "usr/share/kardo/block.bmp",
                           "usr/share/applications/kardo.desktop",
                           "usr/share/applications/kardo-edit.desktop",
                           "usr/share/man/man6/kardo-edit.6.gz",
                           "usr/share/icons/hicolor/32x32/apps/kardo.png",
                           "usr/share/icons/hicolor/64x64/apps/kardo.png",
                           "usr/share/icons/hicolor/128x128/apps/kardo.png",
                           "usr/share/man/man6/kardo.6.gz",
                           "usr/share/man/man1/kardo-view.1.gz",
                           "usr/share/man/man1/kardo-modes.1.gz",
                           "usr/share/doc/kardo/copyright",
                           "usr/share/doc/kardo/changelog.Debian.gz",
                           "usr/share/doc/kardo/README.md",
                           "usr/share/doc/kardo/NOT-BUGS.md"})
    EXPECT_TRUE(Holds(paths, path)) << path;
  // The library is the other package's.
  for (const std::string& path : paths) {
    EXPECT_EQ(path.find("usr/include/"), std::string::npos) << path;
    // Takes the last two characters. For a path shorter than two, size() - 2 would wrap round to a
    // huge number and substr would throw, hence the start at 0.
    EXPECT_NE(path.substr(path.size() >= 2 ? path.size() - 2 : 0), ".a") << path;
  }
}

TEST_F(PackageTest, TheLibraryPackageHoldsHeadersLibrariesAndTheirDescriptions) {
  const std::vector<std::string> paths = Contents(Package("kardo-dev"));
  for (const char* path :
       {"usr/include/kardo/svga/svga.h", "usr/include/kardo/host/program.h",
        "usr/share/doc/kardo-dev/copyright", "usr/share/doc/kardo-dev/changelog.Debian.gz",
        "usr/share/doc/kardo-dev/html/index.html"})
    EXPECT_TRUE(Holds(paths, path)) << path;
  for (const char* ending : {"/libkardo_svga.a", "/libkardo_program.a", "/pkgconfig/kardo.pc",
                             "/cmake/Kardo/KardoConfig.cmake"}) {
    EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
      return path.size() > std::string(ending).size() &&
             path.compare(path.size() - std::string(ending).size(), std::string::npos, ending) == 0;
    })) << ending;
  }
  // Programs built with the library load SDL2 when a window opens; they need no SDL2 to
  // build.
  const std::string depends = Field(Package("kardo-dev"), "Depends");
  EXPECT_NE(depends.find("libsdl2-2.0-0 (>= 2.0.12)"), std::string::npos) << depends;
  EXPECT_EQ(depends.find("libsdl2-dev"), std::string::npos) << depends;
}

TEST_F(PackageTest, TheControlFieldsNameTheGameAndItsLibraries) {
  const fs::path deb = Package("kardo");
  EXPECT_EQ(Field(deb, "Package"), "kardo");
  EXPECT_EQ(Field(deb, "Section"), "games");
  EXPECT_EQ(Field(deb, "Version"), KARDO_PACKAGE_VERSION);
  for (const char* name : {"kardo", "kardo-dev"}) {
    EXPECT_EQ(Field(Package(name), "Architecture"), KARDO_PACKAGE_ARCH) << name;
  }
  const std::string maintainer = Field(deb, "Maintainer");
  EXPECT_NE(maintainer.find(" <"), std::string::npos) << maintainer;
  EXPECT_NE(maintainer.find('@'), std::string::npos) << maintainer;
  EXPECT_EQ(maintainer.back(), '>') << maintainer;
  // The description and the changelog name every program of the package.
  const std::string description = Field(deb, "Description");
  ASSERT_EQ(Shell(Quote(KARDO_DPKG_DEB) + " --fsys-tarfile " + Quote(deb.string()) +
                  " | tar -xOf - ./usr/share/doc/kardo/changelog.Debian.gz | gzip -dc"),
            0)
      << err_;
  const std::string changelog = out_;
  for (const std::string program : {"kardo", "kardo-edit", "kardo-view", "kardo-modes"}) {
    // Each bullet is indented alike, the last one too.
    EXPECT_NE(description.find("\n  * " + program + ","), std::string::npos) << description;
    EXPECT_NE(changelog.find("(" + program + ")"), std::string::npos) << changelog;
  }
  // The C and C++ libraries found by dpkg-shlibdeps from the programs themselves; SDL2,
  // which the programs load only when a window opens, named by the package.
  const std::string depends = Field(deb, "Depends");
  std::cout << "Depends: " << depends << "\n";
  EXPECT_NE(depends.find("libsdl2-2.0-0 (>= 2.0.12)"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libstdc++6"), std::string::npos) << depends;
}

#ifdef KARDO_REFERENCE_PACKAGE_DIR
// The files of a path, read from the package: every regular file's bytes by its path, with
// the multiarch folder's name (lib/x86_64-linux-gnu, lib/aarch64-linux-gnu) made neutral
// in paths and contents alike.
std::map<std::string, std::string> Unpacked(const fs::path& deb, const fs::path& root) {
  std::map<std::string, std::string> files;
  fs::create_directories(root);
  const std::string command = Quote(KARDO_DPKG_DEB) + " -x " + Quote(deb.string()) + " " +
                              Quote(root.string());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const auto neutral = [](std::string text, const std::string& triplet) {
    for (size_t at = text.find(triplet); at != std::string::npos; at = text.find(triplet, at))
      text.replace(at, triplet.size(), "MULTIARCH");
    return text;
  };
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    std::string path = fs::relative(entry.path(), root).string();
    std::string content = ReadFile(entry.path());
    for (const char* triplet : {KARDO_PACKAGE_TRIPLET, KARDO_REFERENCE_TRIPLET}) {
      path = neutral(path, triplet);
      content = neutral(content, triplet);
    }
    files[path] = content;
  }
  return files;
}

TEST_F(PackageTest, TheContentsAreThoseOfThisMachinesPackages) {
  for (const char* name : {"kardo", "kardo-dev"}) {
    // Each package gets a folder of its own below "here" and "there", so files of kardo never turn
    // up in the walk over kardo-dev.
    const auto here = Unpacked(Package(name, KARDO_REFERENCE_PACKAGE_DIR), Folder("here") / name);
    const auto there = Unpacked(Package(name), Folder("there") / name);
    std::vector<std::string> paths_here, paths_there;
    for (const auto& [path, content] : here) paths_here.push_back(path);
    for (const auto& [path, content] : there) paths_there.push_back(path);
    // Must stop the test when it fails: there.at(path) below throws for a path that only this
    // machine's package holds.
    ASSERT_EQ(paths_there, paths_here) << name;
    // The same documents, data, manual pages (written from --help under the emulator),
    // headers and CMake and pkg-config files; only the machine code differs.
    for (const auto& [path, content] : here) {
      // Programs and static libraries are compared by path alone, as the list above has done.
      // Everything else must be equal byte for byte.
      const bool code = path.rfind("usr/games/", 0) == 0 ||
                        (path.size() > 2 && path.compare(path.size() - 2, 2, ".a") == 0);
      if (!code) {
        EXPECT_EQ(there.at(path), content) << path;
      }
    }
  }
}
#endif

TEST_F(PackageTest, LintianFindsNoError) {
  // Error output is joined to out_, so the failure message and the scan below see the whole
  // report.
  ASSERT_EQ(Shell(Quote(KARDO_LINTIAN) + " " + Quote(Package("kardo").string()) + " " +
                  Quote(Package("kardo-dev").string()) + " 2>&1"),
            0)
      << out_;
  std::cout << "lintian:\n" << out_;
  // Looks for lines that begin with "E: ", so an error fails the test even if lintian ends with 0.
  // Warnings are printed and let pass.
  for (const std::string& line : Lines(out_)) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

TEST_F(PackageTest, TheUnpackedGamePlaysAsTheTreesGame) {
  // dpkg-deb -x only unpacks the files into a folder: it needs no root rights, installs nothing
  // and runs no package scripts.
  const fs::path root = Folder("root");
  ASSERT_EQ(Shell(Quote(KARDO_DPKG_DEB) + " -x " + Quote(Package("kardo").string()) + " " +
                  Quote(root.string())),
            0)
      << err_;
  // Stripped programs, a machine-readable copyright saying MIT.
  ASSERT_EQ(Shell("file -b " + Quote((root / "usr/games/kardo").string())), 0);
  EXPECT_NE(out_.find("ELF"), std::string::npos) << out_;
  // file says either "stripped" or "not stripped", and the shorter word is part of the longer.
  // Hence the search for the words that must be absent.
  EXPECT_EQ(out_.find("not stripped"), std::string::npos) << out_;
  const std::string copyright = ReadFile(root / "usr/share/doc/kardo/copyright");
  // The Format line has to be the very first line, not just somewhere in the text.
  EXPECT_EQ(copyright.rfind(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u)
      << copyright;
  // The newlines on both sides make this a whole line. Expat is Debian's name for this form of the
  // MIT licence.
  EXPECT_NE(copyright.find("\nLicense: Expat\n"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("MIT"), std::string::npos) << copyright;

  const fs::path script = scratch_ / "game.txt";
  WriteFile(script, kGameScript);
  // Plays the script without a window in the given folder and returns the trace it wrote. HOME
  // points to a scratch folder, which keeps the user's own files out of the run. Only the packaged
  // program goes through the emulator; the tree's program runs as it is.
  auto trace = [&](const fs::path& folder, const std::string& program, bool packaged = false) {
    const fs::path file = scratch_ / "trace.csv";
    // Both runs write to the same file. Without this, a packaged game that wrote no trace would be
    // judged by the one the tree's game left behind.
    fs::remove(file);
    EXPECT_EQ(Shell("cd " + Quote(folder.string()) + " && HOME=" + Quote(Folder("home").string()) +
                    " " + (packaged ? Runnable(program) : Quote(program)) + " --headless --script " +
                    Quote(script.string()) + " --ticks " + kGameTicks + " --trace " +
                    Quote(file.string())),
              0)
        << err_;
    return ReadFile(file);
  };
  const fs::path tree = Folder("tree");
  CopyAssets(tree);
  const std::string expected = trace(tree, KARDO_BIN);
  // Two empty traces would be equal as well, so the expected one must first show that a game of
  // some length was played.
  ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 300);
  // The tree's game ran in a folder with the assets copied in. This one starts in a folder that
  // was given none, so it has to find its data without help from the working folder.
  EXPECT_EQ(trace(Folder("empty"), (root / "usr/games/kardo").string(), true), expected);
}

TEST_F(PackageTest, ASmallProgramBuildsAgainstTheUnpackedLibraryPackageBothWays) {
  const fs::path root = Folder("root");
  ASSERT_EQ(Shell(Quote(KARDO_DPKG_DEB) + " -x " + Quote(Package("kardo-dev").string()) + " " +
                  Quote(root.string())),
            0)
      << err_;
  const fs::path hello = fs::path(KARDO_SOURCE_DIR) / "tests/install/hello";
  const fs::path build = Folder("cmake");
  // Configures and, only if that succeeds, builds. The prefix path makes CMake look in the
  // unpacked usr folder for the package, and the build folder lies outside the source tree.
  ASSERT_EQ(Shell(Quote(KARDO_CMAKE) + " -S " + Quote(hello.string()) + " -B " +
                  Quote(build.string()) + " " + KARDO_HELLO_CMAKE_ARGS +
                  " -DCMAKE_CXX_COMPILER=" + Quote(KARDO_CXX) +
                  " -DCMAKE_PREFIX_PATH=" + Quote((root / "usr").string()) + " && " +
                  Quote(KARDO_CMAKE) + " --build " + Quote(build.string())),
            0)
      << out_ << err_;
  // pkg-config finds the package's own prefix from where kardo.pc lies.
  const fs::path made = Folder("make") / "hello";
  // find locates the folder of kardo.pc, whose path depends on the architecture. The assignments
  // in front of make hold for that one command only. std::string starts the sum because two plain
  // literals cannot be added.
  ASSERT_EQ(Shell(std::string(KARDO_PKG_CONFIG_ENV) + " PKG_CONFIG_PATH=$(dirname $(find " +
                  Quote(root.string()) +
                  " -name kardo.pc)) make -s -C " + Quote(hello.string()) +
                  " CXX=" + Quote(KARDO_CXX) + " OUT=" + Quote(made.string())),
            0)
      << out_ << err_;
  for (const fs::path& program : {build / "hello", made}) {
    const fs::path folder = Folder("run");
    // Both programs run in this folder, so the second must not pass on the picture of the first.
    // Removing a file that does not exist is no error.
    fs::remove(folder / "dump.bmp");
    ASSERT_EQ(Shell("cd " + Quote(folder.string()) + " && " + Runnable(program.string()) +
                    " --headless --dump dump.bmp"),
              0)
        << err_;
    const Bmp dump{ReadFile(folder / "dump.bmp")};
    ASSERT_TRUE(dump.Valid()) << program;
    EXPECT_EQ(dump.Width(), 320);
    EXPECT_EQ(dump.Index(50, 40), 14) << "the box";
    EXPECT_EQ(dump.Index(200, 120), 15) << "the circle";
    // A point outside both shapes must keep 0, so a picture filled with a single colour cannot
    // pass.
    EXPECT_EQ(dump.Index(300, 10), 0);
  }
}

}  // namespace
}  // namespace install_test
