// picture-info: says what each BMP, GIF87a or PCX file named on the command line is, from
// its header alone, without drawing it. One line for each file:
//
//   picture-info shot.gif logo.bmp old.gif
//   shot.gif: GIF87a 320 x 200, 8 bits, 256 colours
//   logo.bmp: BMP 64 x 64, 24 bits, 16777216 colours
//   old.gif: Not a GIF87a file.(GIF89a)
//
// A file that its reader would refuse gets the reader's reason, and the list goes on; the
// exit code is 1 when any file was refused. A terminal program: no window.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/program.h"
#include "imaging/imaging.h"
#include "platform/console.h"
#include "platform/machine.h"

namespace {

std::vector<std::string> files;  // the files named on the command line, in order

host::OptionResult TakeFile(const std::string& argument, host::ArgumentReader&, std::string&) {
  if (argument.size() > 1 && argument[0] == '-') return host::OptionResult::kUnknown;
  files.push_back(argument);
  return host::OptionResult::kTaken;
}

int CheckFiles(host::StandardOptions&, std::string& error) {
  if (!files.empty()) return 0;
  error = "no file named";
  return 2;
}

// "8 bits", "1 bit".
std::string Count(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Describe(const imaging::PictureDetails& details) {
  if (!details.ok()) return details.error;
  const std::string colours =
      details.colours == 0 ? "no colour table" : Count(details.colours, "colour", "colours");
  return details.format + " " + std::to_string(details.width) + " x " +
         std::to_string(details.height) + ", " + Count(details.bits, "bit", "bits") + ", " +
         colours;
}

void ListFiles() {
  bool all_read = true;
  for (const std::string& file : files) {
    // A folder is no picture whatever its name; saying so beats blaming its extension.
    std::error_code ignored;
    if (std::filesystem::is_directory(file, ignored)) {
      all_read = false;
      std::printf("%s\n", platform::Printable(file + ": a folder, not a picture file").c_str());
      continue;
    }
    const imaging::PictureDetails details = imaging::PictureInfo(file);
    all_read = all_read && details.ok();
    std::printf("%s\n", platform::Printable(file + ": " + Describe(details)).c_str());
  }
  std::fflush(stdout);
  platform::EndProgram(all_read ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  host::Program program;
  program.info.name = "picture-info";
  program.info.summary = "Says what each BMP, GIF87a or PCX file is, from its header alone.";
  program.info.synopsis = "FILE... [options]";
  program.info.terminal = true;
  program.info.more_help =
      "Each file gets one line: its format, size, bits per pixel and colours, or why the\n"
      "library's reader would refuse it. The exit code is 1 when any file was refused.\n";
  program.parse = TakeFile;
  program.check = CheckFiles;
  program.main = ListFiles;
  return host::RunMain(argc, argv, program);
}
