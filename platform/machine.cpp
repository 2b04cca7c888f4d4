// The machine as a whole: adapter profiles, the reset of every device and module, and
// the one way the program ends.
#include <algorithm>
#include <array>

#include "platform/detail/devices.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace platform {
namespace {

struct MachineState {
  // The adapter that the devices were last reset with.
  AdapterProfile profile = SvgaProfile();
  // Programs started by RunNested and not yet ended.
  int nested = 0;
  // The fatal error that the program is ending on, if any.
  ProgramEnd failure;
  // An output of the program could not be written (ReportOutputFailure).
  bool output_failed = false;
  // The program answers closes itself.
  bool answers_closes = false;
  // A close came that the program has not taken yet.
  bool close_requested = false;
};

// Made on first use and never destroyed, so that any code may end the program at any time.
MachineState& State() {
  static MachineState& state = *new MachineState();
  return state;
}

// Bytes per pixel as the adapter stores it.
uint32_t BytesPerPixel(uint8_t bits) { return (bits + 7u) / 8u; }

// The fourteen resolutions of the program's mode entries.
constexpr std::array<std::array<uint16_t, 2>, 14> kResolutions = {{{320, 200},
                                                                   {320, 240},
                                                                   {320, 400},
                                                                   {320, 480},
                                                                   {400, 300},
                                                                   {512, 384},
                                                                   {640, 350},
                                                                   {640, 400},
                                                                   {640, 480},
                                                                   {800, 600},
                                                                   {1024, 768},
                                                                   {1152, 864},
                                                                   {1280, 1024},
                                                                   {1600, 1200}}};

// The numbers that the VESA standard gives to some of these modes.
struct StandardNumber {
  uint16_t width, height;
  uint8_t bits;
  uint16_t number;
};
constexpr StandardNumber kStandardNumbers[] = {
    {640, 400, 8, 0x100},   {640, 480, 8, 0x101},    {800, 600, 8, 0x103},
    {1024, 768, 8, 0x105},  {1280, 1024, 8, 0x107},  {320, 200, 15, 0x10D},
    {320, 200, 16, 0x10E},  {640, 480, 15, 0x110},   {640, 480, 16, 0x111},
    {800, 600, 15, 0x113},  {800, 600, 16, 0x114},   {1024, 768, 15, 0x116},
    {1024, 768, 16, 0x117}, {1280, 1024, 15, 0x119}, {1280, 1024, 16, 0x11A}};

ModeEntry MakeMode(uint16_t number, uint16_t width, uint16_t height, uint8_t bits) {
  ModeEntry m;
  m.number = number;
  m.width = width;
  m.height = height;
  m.bits_per_pixel = bits;
  switch (bits) {
    case 15:
      m.memory_model = 6;
      m.red_mask = m.green_mask = m.blue_mask = 5;
      break;
    case 16:
      m.memory_model = 6;
      m.red_mask = 5;
      m.green_mask = 6;
      m.blue_mask = 5;
      break;
    case 32:
      m.memory_model = 6;
      m.red_mask = m.green_mask = m.blue_mask = 8;
      break;
    default:
      m.memory_model = 4;
      break;
  }
  return m;
}

void SortByNumber(std::vector<ModeEntry>& modes) {
  std::sort(modes.begin(), modes.end(),
            [](const ModeEntry& a, const ModeEntry& b) { return a.number < b.number; });
}

}  // namespace

AdapterProfile SvgaProfile() {
  AdapterProfile p;
  p.name = "svga";
  p.vbe = true;
  p.vbe_version = 0x0200;
  p.memory_bytes = 4u << 20;
  // Modes without a standard number are numbered from 120h on, in the order of the
  // resolutions and depths, so 320 x 200 x 8 comes first of them.
  uint16_t own = 0x120;
  for (const auto& res : kResolutions) {
    for (uint8_t bits : {uint8_t{8}, uint8_t{15}, uint8_t{16}, uint8_t{32}}) {
      const uint64_t page = uint64_t{res[0]} * BytesPerPixel(bits) * res[1];
      if (page > p.memory_bytes) continue;
      uint16_t number = 0;
      for (const StandardNumber& s : kStandardNumbers) {
        if (s.width == res[0] && s.height == res[1] && s.bits == bits) number = s.number;
      }
      if (number == 0) number = own++;
      p.modes.push_back(MakeMode(number, res[0], res[1], bits));
    }
  }
  SortByNumber(p.modes);
  return p;
}

AdapterProfile VgaProfile() {
  AdapterProfile p;
  p.name = "vga";
  p.vbe = true;
  p.vbe_version = 0x0102;
  p.memory_bytes = 1u << 20;
  // An early VBE card: the standard modes that fit in 1 MB, none of them 320 x 200 x 8.
  p.modes = {MakeMode(0x100, 640, 400, 8),  MakeMode(0x101, 640, 480, 8),
             MakeMode(0x103, 800, 600, 8),  MakeMode(0x10D, 320, 200, 15),
             MakeMode(0x10E, 320, 200, 16), MakeMode(0x110, 640, 480, 15),
             MakeMode(0x111, 640, 480, 16)};
  return p;
}

AdapterProfile NoVbeProfile() {
  AdapterProfile p;
  p.name = "novbe";
  p.vbe = false;
  p.vbe_version = 0;
  // A plain VGA: 256 KB, BIOS modes only.
  p.memory_bytes = 256u << 10;
  return p;
}

bool ProfileByName(const std::string& name, AdapterProfile& out) {
  if (name == "svga") {
    out = SvgaProfile();
  } else if (name == "vga") {
    out = VgaProfile();
  } else if (name == "novbe") {
    out = NoVbeProfile();
  } else {
    return false;
  }
  return true;
}

void ResetMachine(const AdapterProfile& profile) {
  MachineState& s = State();
  s.profile = profile;
  s.failure = ProgramEnd{};
  s.output_failed = false;
  s.answers_closes = false;
  s.close_requested = false;
  // The devices first, in the order a power-on brings them up; the video BIOS last, as
  // its start-up mode set reaches into the others.
  detail::ResetNullHost();
  detail::ResetFiles();
  detail::ResetKeyboard();
  detail::ResetMouseDriver();
  detail::ResetDac();
  detail::ResetVideoMemory(profile.memory_bytes);
  detail::ResetConsole();
  detail::ResetVideoBios();
}

namespace {
// The registered module resets by rank; constant-initialized, so a module may register
// from its own static initialization, whatever the order of the libraries.
constexpr int kResetRanks = 8;
void (*module_resets[kResetRanks])() = {};
}  // namespace

void RegisterModuleReset(int rank, void (*reset)()) {
  if (rank < 0 || rank >= kResetRanks || reset == nullptr) return;
  module_resets[rank] = reset;
}

void Notice(const std::string& file, const std::string& text) { CurrentHost().Notice(file, text); }

void ResetRegisteredModules() {
  for (void (*reset)() : module_resets)
    if (reset != nullptr) reset();
}

const AdapterProfile& CurrentProfile() { return State().profile; }

void EndProgram() { EndProgram(State().failure.exit_code); }

void EndProgram(int exit_code) {
  CloseAllFiles();
  MachineState& s = State();
  if (s.nested > 0) {
    // The running program goes on; what failed in the nested one is its own.
    s.failure = ProgramEnd{};
    throw NestedProgramEnd{exit_code};
  }
  CurrentHost().ProgramEnding();
  ProgramEnd end = State().failure;
  end.exit_code = exit_code;
  throw end;
}

void EndSession() {
  State().nested = 0;
  EndProgram();
}

void EndSession(int exit_code) {
  State().nested = 0;
  EndProgram(exit_code);
}

int RunNested(const std::function<void()>& program) {
  // The count goes back down however the nested program leaves.
  struct Depth {
    Depth() { ++State().nested; }
    ~Depth() {
      if (State().nested > 0) --State().nested;
    }
  } depth;
  try {
    program();
  } catch (const NestedProgramEnd& end) {
    return end.exit_code;
  }
  return 0;
}

bool InNestedProgram() { return State().nested > 0; }

void RequestClose() {
  MachineState& s = State();
  if (!s.answers_closes) EndSession();
  s.close_requested = true;
  // The program that answers is the outer one; a test-play it started ends here.
  if (s.nested > 0) EndProgram();
}

void AnswerCloses(bool answer) { State().answers_closes = answer; }

bool CloseRequested() { return State().close_requested; }

bool TakeCloseRequest() {
  const bool requested = State().close_requested;
  State().close_requested = false;
  return requested;
}

void RecordFailure(const std::string& message, const std::string& file,
                   const std::string& reason) {
  ProgramEnd& failure = State().failure;
  if (failure.exit_code != 0) return;
  failure.exit_code = 1;
  failure.message = message;
  failure.file = file;
  failure.reason = reason;
}

const ProgramEnd& RecordedFailure() { return State().failure; }

void ReportOutputFailure(const std::string& file, const std::string& text) {
  State().output_failed = true;
  CurrentHost().OutputFailed(file, text);
}

bool OutputFailureReported() { return State().output_failed; }

}  // namespace platform
