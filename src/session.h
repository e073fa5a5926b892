// One conversion in-process at a time.
//
// The converter keeps all of its state process-wide (state.cpp). Whatever
// runs the converter inside a process (the program, the disc catalogue, a
// library call, a test) does so inside a conversion_session:
//
//   - The constructor waits until no other thread of the process holds a
//     session, then puts every state variable back to its program-start
//     value (reset_state), so that nothing of an earlier conversion
//     reaches this one.
//   - While the session lives, this thread alone may read or change the
//     converter's state: set options, call morva, process_beta, beta_code,
//     id_code, ... in any order.
//   - The destructor resets the state again and lets the next thread in.
//
// Sessions do not nest: a thread that constructs a second session while it
// holds one gets std::logic_error (the state it holds would otherwise be
// wiped under it), and keeps the session it holds.
#pragma once

class conversion_session {
public:
    conversion_session();
    ~conversion_session();
    conversion_session(const conversion_session &) = delete;
    conversion_session &operator=(const conversion_session &) = delete;

    // True while the calling thread holds a session.
    static bool held_by_this_thread();
};
