// The native backend's glyphs: the platform's GDI text as the layer's glyph mask.
#include "platform/backend.h"
#include "platform/win32/backend/os_text.h"

bool BACKEND_RenderText(const char* text, int length, BACKEND_Glyphs* glyphs) {
    const unsigned char* mask = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    if (!OSTEXT_Render(text, length, &mask, &width, &height, &pitch)) {
        return false;
    }
    *glyphs = BACKEND_Glyphs{mask, width, height, pitch};
    return true;
}
