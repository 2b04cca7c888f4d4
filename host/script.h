/// \file
/// Input scripts and recordings: one input event per line, stamped with the tick (the
/// number of keyboard polls the program had made when the event was delivered).
///
/// \code
///   TICK key C            C is a character ("q", "4", "Q") or a name (space, enter, esc,
///                         tab, backspace, left, right, up, down, home, end, pgup, pgdn,
///                         ins, del, f1..f12, hash), or 0xNN for the character with code NN,
///                         or 0x00NN for the key without a character whose scan code is NN;
///                         it may carry the modifiers held as prefixes, in any order and
///                         case: shift+left, ctrl+a, alt+x, shift+ctrl+tab. Ctrl with a
///                         letter gives the letter's control character, as the BIOS does;
///                         otherwise the prefixes change nothing that PollKey gives
///                         (shift+a gives "a" with Shift noted; write shift+A for "A")
///   TICK release C        the key C (with the same prefixes) was let go
///   TICK mouse X Y [B]    the pointer at (X, Y) in the driver's units, buttons B (0..7)
///   TICK close            the window was closed
/// \endcode
///
/// A "#" at the start of a word starts a comment that runs to the end of the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace host {

/// One event of a script or a recording: a key, the pointer, or the window closed.
struct InputEvent {
  /// A key press, the pointer's position and buttons, or the window closed.
  enum class Kind : uint8_t { kKey, kMouse, kClose };
  uint32_t tick = 0;       ///< keyboard polls made when the event is due
  Kind kind = Kind::kKey;  ///< what happened
  std::string key;         ///< kKey: the key as the keyboard buffer holds it (1 or 2 bytes)
  ///@{
  /// kKey: the modifiers held
  bool shift = false, ctrl = false, alt = false;
  ///@}
  bool release = false;  ///< kKey: the key was let go (nothing goes into the buffer)
  ///@{
  /// kMouse: the pointer position
  int16_t x = 0, y = 0;
  ///@}
  uint16_t buttons = 0;  ///< kMouse: bit 0 left, bit 1 right, bit 2 middle
};

/// Events are equal when all their fields are.
bool operator==(const InputEvent& a, const InputEvent& b);

/// What one line of a script holds: an event, nothing (blank or a comment), or an error.
enum class LineResult : uint8_t { kEvent, kBlank, kError };

/// Parses one line into `event`. kBlank for an empty or comment-only line; kError sets
/// `error` to a short reason: no tick (a whole number from 0 to 4294967295) first, an
/// unknown event or key name, a mouse position outside -32768..32767, buttons outside
/// 0..7, an unknown modifier, or words left over. `event` is meaningful only for kEvent.
LineResult ParseScriptLine(const std::string& line, InputEvent& event, std::string& error);

/// Parses a whole script. On the first bad line returns false with `error` naming the line
/// number ("line 3: ..."), and `events` is left as it was. The events are ordered by tick;
/// events with the same tick keep their order in the file.
bool ParseScript(const std::string& text, std::vector<InputEvent>& events, std::string& error);

/// The key argument of a script line for a key press (the inverse of the parser's reading),
/// e.g. "q", "space", "left", "hash", "0x07". A text that is no key press (empty, or not one
/// character or a zero byte and a scan code) gives "0x00", which the parser refuses.
std::string KeyName(const std::string& key);

/// One script line for the event, without the line break; ParseScriptLine reads it back as
/// the same event (buttons 0 are left out).
std::string FormatEvent(const InputEvent& event);

/// A named key: the name that input scripts and recordings use, and the key as the buffer
/// holds it.
struct NamedKey {
  std::string_view name;  ///< in scripts: "space", "f12"
  std::string_view key;   ///< as the keyboard buffer holds it
};

/// Every named key, the keys with a character first. "hash" names "#", which starts a
/// comment in a script.
inline constexpr NamedKey kNamedKeys[] = {
    {"space", platform::key::kSpace},         {"enter", platform::key::kEnter},
    {"esc", platform::key::kEscape},          {"tab", platform::key::kTab},
    {"backspace", platform::key::kBackspace}, {"hash", "#"},
    {"up", platform::key::kUp},               {"down", platform::key::kDown},
    {"left", platform::key::kLeft},           {"right", platform::key::kRight},
    {"home", platform::key::kHome},           {"end", platform::key::kEnd},
    {"pgup", platform::key::kPageUp},         {"pgdn", platform::key::kPageDown},
    {"ins", platform::key::kInsert},          {"del", platform::key::kDelete},
    {"f1", platform::key::kF1},               {"f2", platform::key::kF2},
    {"f3", platform::key::kF3},               {"f4", platform::key::kF4},
    {"f5", platform::key::kF5},               {"f6", platform::key::kF6},
    {"f7", platform::key::kF7},               {"f8", platform::key::kF8},
    {"f9", platform::key::kF9},               {"f10", platform::key::kF10},
    {"f11", platform::key::kF11},             {"f12", platform::key::kF12},
};

/// The key of that name, in any case ("Up", "up"); nullptr when none has it.
const NamedKey* FindKeyByName(std::string_view name);
/// The entry of a key as the buffer holds it; nullptr for a key without a name.
const NamedKey* FindKeyByBytes(std::string_view key);

}  // namespace host
