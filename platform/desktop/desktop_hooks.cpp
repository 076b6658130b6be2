// The contract's answers every desktop backend gives alike: one run per process, no injected
// faults, no observer of drawn text.
#include "platform/backend.h"

bool BACKEND_RunAgain(int /*exit_code*/) {
    return false;
}

bool BACKEND_Fails(const char* /*call*/, HRESULT* /*result*/) {
    return false;
}

void BACKEND_TextDrawn(LPCSTR /*text*/, int /*x*/, int /*y*/, DWORD /*color*/, int /*bk_mode*/) {}
