#include "tools/devsim/EndpointPace.h"

namespace devsim {

CEndpointPace::Clock::time_point CEndpointPace::Take(Clock::time_point now)
{
    Clock::time_point slot = now;
    if (now < freeAt_)
        slot = freeAt_;
    else if (now - freeAt_ < interval_)
        slot = freeAt_; // in the slot that was due: taken late, not a slot later
    freeAt_ = slot + interval_;
    return slot;
}

} // namespace devsim
