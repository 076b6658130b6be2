// The contract's answers every desktop backend gives alike: another run only for the user's
// picture (a drop, a new fit), no injected faults, no observer of drawn text.
#include "platform/backend.h"
#include "platform/desktop/picture_run.h"

bool BACKEND_RunAgain(int /*exit_code*/) {
    return PRUN_RunAgain();
}

bool BACKEND_Fails(const char* /*call*/, HRESULT* /*result*/) {
    return false;
}

void BACKEND_TextDrawn(LPCSTR /*text*/, int /*x*/, int /*y*/, DWORD /*color*/, int /*bk_mode*/) {}
