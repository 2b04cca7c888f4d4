/*
 * Turns the argument lists of the two programs into filled option structs, or into false with a
 * message for the user. Each parser walks its list with an Arguments cursor and offers every
 * argument to HostOption first; what that does not take falls to the parser's own options and, in
 * ParseViewOptions, to the picture files. Fields change as the options are met, so a repeated
 * option keeps its last value, and a failed parse leaves the earlier changes in place.
 */
#include "app/app_options.h"

#include <cctype>
#include <cstdlib>

#include "platform/machine.h"

namespace app {
namespace {

// Reads a whole decimal number within [low, high].
bool ReadNumber(const std::string& text, long long low, long long high, long long& value) {
  // Twelve characters, sign included, stay far inside long long, so strtoll below cannot overflow;
  // the widest bound passed here, 4294967295, needs ten.
  if (text.empty() || text.size() > 12) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t j = i; j < text.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) return false;
  // Stored before the range test, so a number out of range overwrites value too; use it only when
  // the result is true.
  value = std::strtoll(text.c_str(), nullptr, 10);
  return value >= low && value <= high;
}

// Walks the arguments; option values are taken from the following arguments.
class Arguments {
 public:
  explicit Arguments(const std::vector<std::string>& args) : args_(args) {}
  bool Done() const { return next_ >= args_.size(); }
  // Call it only while Done() is false, since the index is not checked. The result refers into the
  // caller's list, which must outlive this object.
  const std::string& Next() { return args_[next_++]; }
  bool Value(const std::string& option, std::string& value, std::string& error) {
    if (Done()) {
      error = option + " needs a value";
      return false;
    }
    // The argument is taken whatever it looks like: "--at -5 10" can read -5 as a number, and
    // "--dump --headless" takes "--headless" as the file name.
    value = Next();
    return true;
  }
  bool Number(const std::string& option, long long low, long long high, long long& value,
              std::string& error) {
    std::string text;
    if (!Value(option, text, error)) return false;
    if (!ReadNumber(text, low, high, value)) {
      error = option + " takes a whole number from " + std::to_string(low) + " to " +
              std::to_string(high) + ", not \"" + text + "\"";
      return false;
    }
    return true;
  }

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 0;
};

// The options both programs share. Returns 1 when `option` was one of them, 0 when it was
// not, -1 on a bad value.
int HostOption(const std::string& option, Arguments& args, HostOptions& host, bool scripted,
               std::string& error) {
  long long number = 0;
  if (option == "--adapter") {
    if (!args.Value(option, host.adapter, error)) return -1;
    platform::AdapterProfile profile;
    // Looked up just to check the name; the profile is dropped here, and RunProgram looks the name
    // up again.
    if (!platform::ProfileByName(host.adapter, profile)) {
      error = "unknown adapter \"" + host.adapter + "\" (svga, vga or novbe)";
      return -1;
    }
  } else if (option == "--headless") {
    host.headless = true;
  } else if (option == "--dump") {
    if (!args.Value(option, host.dump, error)) return -1;
  } else if (option == "--scale") {
    if (!args.Number(option, 1, 16, number, error)) return -1;
    host.scale = static_cast<int>(number);
  } else if (option == "--no-aspect") {
    host.aspect = false;
  } else if (option == "--fullscreen") {
    host.fullscreen = true;
  } else if (option == "--grab") {
    host.grab = true;
  } else if (scripted && option == "--script") {
    // ParseViewOptions passes scripted as false, so there --script, --record and --ticks give 0
    // and end as unknown options.
    if (!args.Value(option, host.script, error)) return -1;
  } else if (scripted && option == "--record") {
    if (!args.Value(option, host.record, error)) return -1;
  } else if (scripted && option == "--ticks") {
    // The range is checked in a long long, before the cast narrows it. A given 0 still sets the
    // optional, which keeps it apart from no --ticks at all.
    if (!args.Number(option, 0, UINT32_MAX, number, error)) return -1;
    host.ticks = static_cast<uint32_t>(number);
  } else {
    return 0;
  }
  return 1;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ReadMode(const std::string& text, ViewOptions& options) {
  // WxHxD, each a positive whole number.
  const size_t first = text.find('x');
  // With no x at all second stays npos too, so one test covers both cases. For "640x480x8" first
  // is 3 and second is 7, which gives "640", "480" and "8"; a third x would land in the depth and
  // fail the digit test.
  const size_t second = first == std::string::npos ? first : text.find('x', first + 1);
  if (second == std::string::npos) return false;
  long long w = 0, h = 0, d = 0;
  if (!ReadNumber(text.substr(0, first), 1, 32767, w) ||
      !ReadNumber(text.substr(first + 1, second - first - 1), 1, 32767, h) ||
      !ReadNumber(text.substr(second + 1), 1, 32767, d))
    return false;
  // Written once all three parts have passed, so a bad mode leaves the earlier size and depth
  // alone. The bound 32767 is the largest int16_t, so the casts lose nothing.
  options.width = static_cast<int16_t>(w);
  options.height = static_cast<int16_t>(h);
  options.depth = static_cast<int16_t>(d);
  return true;
}

}  // namespace

bool ParseKardoOptions(const std::vector<std::string>& list, KardoOptions& options,
                       std::string& error) {
  Arguments args(list);
  while (!args.Done()) {
    const std::string option = args.Next();
    const int shared = HostOption(option, args, options.host, true, error);
    if (shared < 0) return false;
    if (shared > 0) continue;
    if (option == "--dir") {
      if (!args.Value(option, options.dir, error)) return false;
    } else if (option == "--trace") {
      if (!args.Value(option, options.trace, error)) return false;
    } else if (option == "--help" || option == "-h") {
      // Parsing goes on after --help, so a bad option later in the list still gives false.
      options.help = true;
    } else {
      error = "unknown option \"" + option + "\"";
      return false;
    }
  }
  return true;
}

bool ParseViewOptions(const std::vector<std::string>& list, ViewOptions& options,
                      std::string& error) {
  Arguments args(list);
  long long number = 0;
  while (!args.Done()) {
    const std::string option = args.Next();
    const int shared = HostOption(option, args, options.host, false, error);
    if (shared < 0) return false;
    if (shared > 0) continue;
    if (option == "--mode") {
      std::string mode;
      if (!args.Value(option, mode, error)) return false;
      if (!ReadMode(mode, options)) {
        error = "--mode takes WIDTHxHEIGHTxDEPTH, such as 640x480x8, not \"" + mode + "\"";
        return false;
      }
    } else if (option == "--at") {
      // Two calls take the two values in order. With "--at 10" at the end of the list x becomes
      // 10, then the second call fails with "--at needs a value".
      if (!args.Number(option, INT16_MIN, INT16_MAX, number, error)) return false;
      options.x = static_cast<int16_t>(number);
      if (!args.Number(option, INT16_MIN, INT16_MAX, number, error)) return false;
      options.y = static_cast<int16_t>(number);
    } else if (option == "--save") {
      if (!args.Value(option, options.save, error)) return false;
    } else if (option == "--help" || option == "-h") {
      options.help = true;
    } else if (option.size() > 1 && option[0] == '-') {
      error = "unknown option \"" + option + "\"";
      return false;
    } else {
      const size_t dot = option.rfind('.');
      // From the last dot on, in lower case: "a.b.GIF" gives ".gif". A name without a dot gives an
      // empty extension and is refused. The file itself is not opened here.
      const std::string extension = dot == std::string::npos ? "" : Lower(option.substr(dot));
      if (extension != ".bmp" && extension != ".gif" && extension != ".pcx") {
        error = "\"" + option + "\" is not a .bmp, .gif or .pcx file";
        return false;
      }
      options.files.push_back(option);
    }
  }
  // Tested after the loop because files and options may come in any order; --help needs no file.
  if (options.files.empty() && !options.help) {
    error = "no picture to show";
    return false;
  }
  return true;
}

// The defaults quoted in this text repeat the initialisers in HostOptions, so the two have to
// change together.
const char* KardoUsage() {
  return "usage: kardo [options]\n"
         "  --dir DIR            run with DIR as the current directory\n"
         "  --adapter NAME       svga (default), vga or novbe\n"
         "  --headless           no window, virtual time; input only from --script\n"
         "  --script FILE        play the input events of FILE\n"
         "  --record FILE        write every input event delivered to FILE\n"
         "  --ticks N            end once the program has made N keyboard polls\n"
         "  --trace FILE         write one CSV line per frame of play\n"
         "  --dump FILE          write what the display shows at the end as BMP\n"
         "  --scale N            initial window size, N times 320 x 240 (default 3)\n"
         "  --no-aspect          square pixels instead of 4:3\n"
         "  --fullscreen         start in desktop full screen (Alt+Enter toggles)\n"
         "  --grab               capture the mouse pointer\n";
}

// Leaves out --script, --record and --ticks, which this program does not take. The defaults of
// --mode and --at repeat the initialisers in ViewOptions.
const char* ViewUsage() {
  return "usage: kardo-view FILE... [options]\n"
         "  --mode WxHxD         the mode to show the pictures in (default 320x200x8)\n"
         "  --at X Y             where BMP and PCX pictures go (default 0 0)\n"
         "  --adapter NAME       svga (default), vga or novbe\n"
         "  --headless           no window and no input\n"
         "  --dump OUT.bmp       write what the display shows at the end as BMP\n"
         "  --save OUT.bmp       save the screen after the last picture\n"
         "  --scale N, --no-aspect, --fullscreen, --grab   window settings, as for kardo\n";
}

}  // namespace app
