#pragma once
// Keeps a window's frames from coming faster than its display shows them. Where the driver waits for
// the display at each swap, frames already arrive a period apart and the pacer never waits; where it
// does not (no vsync, a virtual X server), the pacer has the loop sleep out the rest of the period.
#include <algorithm>

namespace th {

class FramePacer {
public:
    // period: seconds between the display's refreshes (1 / its rate); 0 or less: never wait.
    explicit FramePacer(double period) : period_(period) {}

    // Called once a frame is shown, with the clock in seconds: how long to sleep before the next one.
    // A frame that took longer than a period starts the next at once, and the schedule restarts from
    // it, so a slow spell is never followed by a burst of catching up.
    double waitAfterFrame(double now) {
        if (period_ <= 0) return 0;
        if (!started_ || now >= next_) {
            started_ = true;
            next_ = now + period_;
            return 0;
        }
        double wait = next_ - now;
        next_ += period_;
        return std::min(wait, period_);
    }

    double period() const { return period_; }

private:
    double period_;
    double next_ = 0;
    bool started_ = false;
};

}  // namespace th
