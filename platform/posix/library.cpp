// Opening a shared library for good and finding its calls, with the loader's reason on failure.
#include "platform/posix/library.h"

#include <dlfcn.h>

bool LIBRARY_Open(const char* file, std::initializer_list<LIBRARY_Call> calls, std::string* why) {
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    bool found = library != nullptr;
    for (const LIBRARY_Call& call : calls) {
        void* address = found ? dlsym(library, call.symbol) : nullptr;
        found = address != nullptr;
        call.set(call.slot, address);
    }
    if (!found) {
        const char* reason = dlerror();
        *why = reason != nullptr ? reason : file;
        for (const LIBRARY_Call& call : calls) {
            call.set(call.slot, nullptr);
        }
    }
    return found;
}
