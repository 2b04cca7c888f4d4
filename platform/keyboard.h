/// \file
/// The keyboard buffer, as the program sees it and as the host fills it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// One pending key press, removed from the buffer: empty when none is waiting, one
/// character for a key that has one, two characters (0 and the scan code) for one without.
/// Never waits. Every call counts as one keyboard poll (the tick) and first lets the host
/// deliver the input that is due.
std::string PollKey();
/// Returns once a key press is pending and leaves it pending, or once a close is noted for a
/// program that answers closes itself (platform/machine.h). When no input can come any more
/// (a closed window, a headless script that has run out) the program ends.
void WaitKey();
/// Whether a key press may still come: true while one is pending or the host can deliver
/// more; false on a headless run whose script is used up. A program that polls for an
/// answer ends when none can come, as WaitKey would.
bool InputCanCome();
/// Keyboard polls made so far (since the machine reset): the tick of scripted input.
uint32_t PollCount();

// Keys with their modifiers and releases: an addition of this library's own beside the
// keyboard buffer above, which goes on as before. Every press reaches both: PollKey takes
// it from the buffer as the BIOS gives it, PollKeyEvent from a queue of its own with its
// modifiers, so a program reads keys one way or the other.

/// One key pressed or released, with the modifiers held at the time.
struct KeyEvent {
  /// The key without Shift and Ctrl: a letter in lower case ("a" for a, A and Ctrl+A), a
  /// named key as platform::key holds it (key::kLeft, key::kTab, key::kSpace), any other
  /// character as the keyboard typed it ("!", "7"). Empty: no event was waiting.
  std::string key;
  bool shift = false;    ///< a Shift key was held (or the letter came in upper case)
  bool ctrl = false;     ///< a Ctrl key was held (or the key came as a control character)
  bool alt = false;      ///< an Alt key was held
  bool release = false;  ///< the key was let go; false for a press (or a repeat)
};
/// The oldest key event not yet taken, removed from its queue; one with an empty key when
/// none is waiting. Never waits. Counts as one keyboard poll (the tick) and first lets the
/// host deliver the input that is due, as PollKey does; it leaves the keyboard buffer
/// alone. Holds the latest 256 events; older ones a program never took are dropped.
KeyEvent PollKeyEvent();
/// Whether the key is held down now: pressed and not yet released, as the events delivered
/// so far say. `key` is named as KeyEvent names it; an upper-case letter or a control
/// character (Ctrl+A's "\x01") stands for its letter. Reads no input and counts no poll:
/// a program that polls each frame sees the state of its last poll.
bool KeyHeld(const std::string& key);
/// The name KeyEvent gives the key that the buffer holds as `key` (the inverse of
/// PushKey's form): letters in lower case, control characters 1 to 26 other than
/// backspace, tab and enter as their letters, everything else as it is. Sets `shift` for
/// an upper-case letter and `ctrl` for a control character; leaves them alone otherwise.
std::string KeyEventName(const std::string& key, bool& shift, bool& ctrl);
/// Host side: a key pressed or released, `key` as the keyboard buffer holds it (as
/// PushKey takes it), with the modifiers. A press goes into the buffer as PushKey puts
/// it, and either way a KeyEvent (named by KeyEventName) goes into PollKeyEvent's queue
/// and KeyHeld follows it. A key PushKey would refuse is ignored.
void PushKeyEvent(const std::string& key, bool shift, bool ctrl, bool alt, bool release);

/// Host side: queues a key press (`"q"`, `" "`, or `"\0"` followed by the scan code). Anything
/// else (an empty text, two characters not starting with 0, more than two) is ignored, and
/// so is a key beyond the 256 that the buffer holds.
void PushKey(const std::string& key);
/// Whether a key press waits in the buffer; takes nothing and counts no poll.
bool KeyPending();

/// Keys as PollKey() returns them, for a program to compare with:
/// \code
///   if (key == platform::key::kRight) ...
/// \endcode
/// A key with a character of its own is that character; one without is a zero byte and the
/// PC scan code.
namespace key {
///@{
/// Each key as PollKey gives it.
inline constexpr std::string_view kSpace = " ";
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kBackspace = "\x08";
inline constexpr std::string_view kUp{"\0\x48", 2};
inline constexpr std::string_view kDown{"\0\x50", 2};
inline constexpr std::string_view kLeft{"\0\x4b", 2};
inline constexpr std::string_view kRight{"\0\x4d", 2};
inline constexpr std::string_view kHome{"\0\x47", 2};
inline constexpr std::string_view kEnd{"\0\x4f", 2};
inline constexpr std::string_view kPageUp{"\0\x49", 2};
inline constexpr std::string_view kPageDown{"\0\x51", 2};
inline constexpr std::string_view kInsert{"\0\x52", 2};
inline constexpr std::string_view kDelete{"\0\x53", 2};
inline constexpr std::string_view kF1{"\0\x3b", 2};
inline constexpr std::string_view kF2{"\0\x3c", 2};
inline constexpr std::string_view kF3{"\0\x3d", 2};
inline constexpr std::string_view kF4{"\0\x3e", 2};
inline constexpr std::string_view kF5{"\0\x3f", 2};
inline constexpr std::string_view kF6{"\0\x40", 2};
inline constexpr std::string_view kF7{"\0\x41", 2};
inline constexpr std::string_view kF8{"\0\x42", 2};
inline constexpr std::string_view kF9{"\0\x43", 2};
inline constexpr std::string_view kF10{"\0\x44", 2};
inline constexpr std::string_view kF11{"\0\x85", 2};
///@}
/// The window keeps F12 for its screenshot; a program never sees it.
inline constexpr std::string_view kF12{"\0\x86", 2};
}  // namespace key

}  // namespace platform
