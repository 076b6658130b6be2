// The contract's answers every desktop backend gives alike: no injected faults, no observer of
// drawn text. Another run comes only for the user's picture (picture_run.cpp).
#include "platform/backend.h"

bool BACKEND_Fails(const char* /*call*/, HRESULT* /*result*/) {
    return false;
}

void BACKEND_TextDrawn(LPCSTR /*text*/, int /*x*/, int /*y*/, DWORD /*color*/, int /*bk_mode*/) {}
