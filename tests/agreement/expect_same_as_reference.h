// The agreement harness for GoogleTest suites: one failure per input whose
// fast and reference conversions differ, naming the input and what differs.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agreement.h"

namespace agreement {

// One scratch directory for the whole test program, on a memory file
// system when there is one: the suites convert thousands of small inputs.
inline conversion_check::scratch &shared_scratch()
{
    static conversion_check::scratch dir(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    return dir;
}

// Converts input with words on the fast and the reference path (and with
// each trace variant) and fails when anything differs.
inline void expect_same_as_reference(const std::string &input, const Words &words, const std::string &what)
{
    EXPECT_EQ(difference_from_reference(input, words, shared_scratch()), "") << what;
}

// The same for single chunks through the block scanner.
inline void expect_chunks_same_as_reference(const std::vector<chunk> &chunks, const Words &words,
                                            const std::string &what)
{
    for (const std::string &d : chunk_differences_from_reference(chunks, words))
        ADD_FAILURE() << what << ": " << d;
}

} // namespace agreement
