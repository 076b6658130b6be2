// Shared libraries opened on their first use instead of linked: a service most runs never use
// (screenshots, text) costs nothing until it is used.
#pragma once

#include <initializer_list>
#include <string>

// One call a library is to give: its symbol, and the function pointer that takes its address.
struct LIBRARY_Call {
    template <typename Call>
    LIBRARY_Call(const char* symbol, Call* call)
        : symbol(symbol), slot(call), set([](void* slot, void* address) {
              *static_cast<Call*>(slot) = reinterpret_cast<Call>(address);
          }) {}
    const char* symbol;
    void* slot;
    void (*set)(void* slot, void* address);
};

// Opens file (a library's versioned name, "libpng16.so.16") for the rest of the process and
// sets each call from it. False, with the loader's reason in *why and every call null, when
// the library or one of its calls is missing. Called by a service once, on its first use; the
// service keeps the outcome, a failure too, as trying again would only fail again.
bool LIBRARY_Open(const char* file, std::initializer_list<LIBRARY_Call> calls, std::string* why);
