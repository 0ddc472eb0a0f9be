#pragma once

namespace kovwin::test {

// Replaces the engine's millisecond clock for the lifetime of the object, so
// that voice ages and note-on times are under the test's control.
class ManualClock {
public:
    explicit ManualClock(double startMs = 1000.0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void set(double ms);
    void advance(double ms);
};

} // namespace kovwin::test
