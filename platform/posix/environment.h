// The process's environment as the backends read it.
#pragma once

// Whether the environment gives name a value that is not empty: an empty variable counts as
// unset, as the display libraries count it.
bool ENV_Given(const char* name);
