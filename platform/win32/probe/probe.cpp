// A small Windows console program the Wine tests run beside the program they check, to ask
// the window system what no screenshot shows:
//
//   probe text CAPTION     prints the text of the static controls of the window titled CAPTION
//   probe ok CAPTION       prints "X Y", the screen centre of that window's OK button
//   probe raise TITLE      restores the window titled TITLE and brings it to the front
//   probe client TITLE     prints "X Y W H", that window's client area on the screen
//
// Exits 0 on success, 1 when there is no such window or button, 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int TEXT_SIZE = 1024;

BOOL CALLBACK PROBE_PrintStatic(HWND child, LPARAM /*unused*/) {
    char class_name[16];
    char text[TEXT_SIZE];
    if (GetClassNameA(child, class_name, sizeof(class_name)) > 0 &&
        std::strcmp(class_name, "Static") == 0 && GetWindowTextA(child, text, sizeof(text)) > 0) {
        std::printf("%s\n", text);
    }
    return TRUE;
}

int PROBE_Text(HWND window) {
    EnumChildWindows(window, PROBE_PrintStatic, 0);
    return 0;
}

int PROBE_Ok(HWND window) {
    HWND button = GetDlgItem(window, IDOK);
    RECT rect;
    if (button == nullptr || !GetWindowRect(button, &rect)) {
        return 1;
    }
    std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return 0;
}

int PROBE_Client(HWND window) {
    RECT rect;
    POINT origin{0, 0};
    if (!GetClientRect(window, &rect) || !ClientToScreen(window, &origin)) {
        return 1;
    }
    std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, rect.right - rect.left,
                rect.bottom - rect.top);
    return 0;
}

int PROBE_Raise(HWND window) {
    ShowWindow(window, SW_RESTORE);
    return SetForegroundWindow(window) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: probe (text | ok | raise | client) TITLE\n");
        return 2;
    }
    HWND window = FindWindowA(nullptr, argv[2]);
    if (window == nullptr) {
        std::fprintf(stderr, "probe: no window titled %s\n", argv[2]);
        return 1;
    }
    if (std::strcmp(argv[1], "text") == 0) {
        return PROBE_Text(window);
    }
    if (std::strcmp(argv[1], "ok") == 0) {
        return PROBE_Ok(window);
    }
    if (std::strcmp(argv[1], "client") == 0) {
        return PROBE_Client(window);
    }
    if (std::strcmp(argv[1], "raise") == 0) {
        return PROBE_Raise(window);
    }
    std::fprintf(stderr, "probe: unknown command %s\n", argv[1]);
    return 2;
}
