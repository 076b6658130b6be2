// What the handoff (handoff.h) needs of the system, one implementation per system
// (platform/posix/handoff_os.cpp; on Windows platform/win32/backend/w32_picture.cpp).
#pragma once

#include <filesystem>
#include <string>

// Where private directories go: one only this user may enter.
std::filesystem::path HOS_Base();

// Makes a new directory named prefix followed by a random part in base, which only this user
// may enter. False with the system's reason.
bool HOS_MakePrivate(const std::filesystem::path& base, const std::string& prefix,
                     std::filesystem::path* made, std::string* reason);

long HOS_ProcessId();

// Whether entry, named for process pid, is one of this user's directories and that process
// has ended.
bool HOS_Stale(const std::filesystem::path& entry, long pid);

// Makes dir the current directory, keeping the one it was; HOS_Back puts that back. False
// with the system's reason (nothing changed).
bool HOS_Switch(const std::filesystem::path& dir, std::string* reason);
void HOS_Back();
