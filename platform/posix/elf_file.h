// Whether a file is a shared library this process could load, asked before dlopen maps it:
// the loader trusts what the file's headers say, and touching a segment past the end of a file
// cut short ends the process with SIGBUS.
#pragma once

#include <string>

// Called by a backend before it hands path to the dynamic loader. True when path is a regular
// file holding an ELF shared object of this process's class, byte order and machine whose
// program headers and the segments they describe all lie inside the file; otherwise false,
// with the reason in why (a few words, such as "empty" or "cut short"). Reads the headers
// only; changes nothing.
bool ELFFILE_Loadable(const std::string& path, std::string* why);
