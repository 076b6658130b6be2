// The process entry: hands control to the program's WinMain and returns its exit code.
#include <string>

#include "platform/backend.h"
#include "platform/window.h"

// The program carries no resources, so its instance handle only has to be a distinct value.
struct PlatInstance {
    int unused;
};

namespace {
PlatInstance module_instance{};
}

int main(int argc, char** argv) {
    int exit_code = 0;
    if (!BACKEND_Start(argc, argv, &exit_code)) {
        return exit_code;
    }
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            command_line += ' ';
        }
        command_line += argv[i];
    }
    do {
        exit_code = WinMain(&module_instance, nullptr, command_line.data(), SW_SHOWDEFAULT);
    } while (BACKEND_RunAgain(exit_code));
    return BACKEND_ExitCode(exit_code);
}
