// Screenshot file names from the local time of the shot.
#include "platform/desktop/screenshot_name.h"

#include <cstdio>

std::string SHOT_Name(std::time_t when, int n) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    char stamp[32];
    // For a four-digit year the stamp is 15 characters, so even "bandroll-", the stamp, "-999" and
    // ".png" come to 32, well inside name's 64 bytes.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char name[64];
    if (n > 1) {
        std::snprintf(name, sizeof name, "bandroll-%s-%d.png", stamp, n);
    } else {
        std::snprintf(name, sizeof name, "bandroll-%s.png", stamp);
    }
    return name;
}
