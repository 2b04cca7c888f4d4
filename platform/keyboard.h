// The keyboard buffer, as the program sees it and as the host fills it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// One pending key press, removed from the buffer: empty when none is waiting, one
// character for a key that has one, two characters (0 and the scan code) for one without.
// Never waits. Every call counts as one keyboard poll (the tick) and first lets the host
// deliver the input that is due.
std::string PollKey();
// Returns once a key press is pending and leaves it pending, or once a close is noted for a
// program that answers closes itself (platform/machine.h). When no input can come any more
// (a closed window, a headless script that has run out) the program ends.
void WaitKey();
// Whether a key press may still come: true while one is pending or the host can deliver
// more; false on a headless run whose script is used up. A program that polls for an
// answer ends when none can come, as WaitKey would.
bool InputCanCome();
// Keyboard polls made so far (since the machine reset): the tick of scripted input.
uint32_t PollCount();

// Host side: queues a key press ("q", " ", or "\0" followed by the scan code). Anything
// else (an empty text, two characters not starting with 0, more than two) is ignored, and
// so is a key beyond the 256 that the buffer holds.
void PushKey(const std::string& key);
// Whether a key press waits in the buffer; takes nothing and counts no poll.
bool KeyPending();

// Keys as PollKey() returns them, for a program to compare with:
//   if (key == platform::key::kRight) ...
// A key with a character of its own is that character; one without is a zero byte and the
// PC scan code.
namespace key {
// Each key as PollKey gives it.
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
// The window keeps F12 for its screenshot; a program never sees it.
inline constexpr std::string_view kF12{"\0\x86", 2};
}  // namespace key

}  // namespace platform
