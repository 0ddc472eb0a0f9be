#pragma once

namespace platform {

// The engine's clock: whole milliseconds since an arbitrary start, as a
// double, never going backwards. Voice ages, note-on times and the MIDI
// queue's block stamps are read from it.
double millisecondClock();

// Tests replace the clock to control voice-stealing order and release-trigger
// ages; nullptr restores the real clock.
using ClockFunction = double (*)();
void setMillisecondClockForTesting(ClockFunction clock);

} // namespace platform
