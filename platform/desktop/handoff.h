// How the user's picture reaches the program, which reads "image.raw" from the current
// directory: the raw picture is written into a directory private to this process, the current
// directory is that one only from the moment the program's start-up is about to read the file
// until its next call into the layer, and the file and the directory go right after. The user's
// own folders are never written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Called by the backend once at start-up: removes what processes that ended while handing over
// (killed, crashed: the moments between HANDOFF_Enter and HANDOFF_Leave) left behind.
void HANDOFF_Sweep();

// Makes raw (PIC_RAW_BYTES) the picture of the program's next run: makes the private directory
// and writes the file into it. Called by the backend at start-up or when a picture is dropped,
// before the run that reads it. False with the reason, and nothing left, when that fails.
bool HANDOFF_Prepare(const std::vector<std::uint8_t>& raw, std::string* reason);

// Called by the backend when the program's flip chain has just been made: its start-up reads
// the picture next. Makes the prepared directory the current one; does nothing when none is
// prepared. False with the reason when the switch failed (the program then reads from where
// it started).
bool HANDOFF_Enter(std::string* reason);

// Called by the backend at each of the program's calls that can follow its read (the message
// queue, a box, a flip): puts the start directory back and removes the file and the directory.
// Does nothing unless entered. True when it did end a handoff.
bool HANDOFF_Leave();

// Called at the end of each run (and at exit): as HANDOFF_Leave, and a prepared directory the
// run never entered is removed too.
void HANDOFF_Discard();

// The private directory's name in base: "bandroll-" the process id "-" then the system's
// random part. The sweep takes a directory of that form whose process has ended.
inline constexpr const char* HANDOFF_PREFIX = "bandroll-";
