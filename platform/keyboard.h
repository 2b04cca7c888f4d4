// The keyboard buffer, as the program sees it and as the host fills it.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace platform
