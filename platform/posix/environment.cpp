// The process's environment.
#include "platform/posix/environment.h"

#include <cstdlib>

// Asks getenv afresh on each call, testing for null before reading value[0].
bool ENV_Given(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}
