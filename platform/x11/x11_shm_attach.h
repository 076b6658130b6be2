// MIT-SHM attaches by segment id on X11: made only where the server sees our segments.
#pragma once

// Whether an attach by segment id (SDL's, Mesa's) was refused because the server does not see
// our segments as ours: those libraries' images then send their pixels through the
// connection. Called by the device as it describes a path drawn through them (--verbose).
bool X11SHMA_Refused();
