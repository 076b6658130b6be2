// The SDL2 backend's answer to the process entry: the program runs once per process.
#include "platform/backend.h"

bool BACKEND_RunAgain(int) {
    return false;
}
