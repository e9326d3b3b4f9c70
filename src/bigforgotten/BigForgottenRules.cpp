/*
 * Writes one line to stdout, flushes it and returns true, meaning failure.
 */
#include "bigforgotten/BigForgottenRules.h"

#include <cstdio>

namespace BigForgotten::Rules {

bool releaseProjectFailed()
{
    std::fputs("projection benchmark: not built yet\n", stdout);
    std::fflush(stdout);
    return true;
}

} // namespace BigForgotten::Rules
