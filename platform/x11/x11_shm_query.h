// What SDL is told of MIT-SHM on X11: the server's extension only where it sees our segments.
#pragma once

// Whether the last MIT-SHM query (SDL's, as it makes its window surface) was answered no
// though the server has the extension, because the server does not see our segments as ours:
// SDL's images then send their pixels through the connection. Called by the paths that draw
// through SDL's window surface, for the --verbose line.
bool X11SHMQ_Refused();
