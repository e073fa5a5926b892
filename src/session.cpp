// The lock of the converter's process-wide state (see session.h).
#include "session.h"

#include <mutex>
#include <stdexcept>

#include "state.h"

namespace {

// Held by the thread whose session is running; the others wait for it.
std::mutex state_lock;
// True on the thread that holds state_lock: a second session there would
// wait for itself.
thread_local bool holds_session = false;

} // namespace

conversion_session::conversion_session()
{
    if (holds_session)
        throw std::logic_error("conversion_session: this thread already holds one");
    state_lock.lock();
    holds_session = true;
    reset_state();
}

conversion_session::~conversion_session()
{
    reset_state();
    holds_session = false;
    state_lock.unlock();
}

bool conversion_session::held_by_this_thread() { return holds_session; }
