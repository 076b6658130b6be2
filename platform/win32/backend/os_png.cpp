// PNG encoding on the platform's SDK: WIC's PNG encoder writing into a stream in memory.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <wincodec.h>

#include <cstdio>
#include <cstring>

#include "platform/win32/backend/os_com.h"
#include "platform/win32/backend/os_png.h"

namespace {

// Turns 32-bit pixels in memory into PNG bytes without touching the disk. OSPNG_Encode gets the
// WIC factory and a memory stream, has ToBgr repack the rows, and hands both to Encode, which
// drives the encoder and its one frame. The stream's memory is copied out only once Encode has
// committed everything, so a failed step returns false with *png untouched.
constexpr int RGB_BYTES = 3;

std::string Failed(const char* step, HRESULT hr) {
    return OSCOM_Failed(step, hr);
}

// Words 0x00RRGGBB lie in memory as blue, green, red, 0: WIC's 24-bit BGR drops the fourth.
std::vector<BYTE> ToBgr(const void* pixels, int pitch, int width, int height) {
    std::vector<BYTE> bgr(static_cast<std::size_t>(width) * height * RGB_BYTES);
    BYTE* out = bgr.data();
    for (int y = 0; y < height; ++y) {
        // Each row starts from pitch, not from where the last one ended, so padding is skipped:
        // with width 2 and pitch 12, row 1 starts at byte 12 though row 0's pixels end at byte 8.
        const BYTE* in = static_cast<const BYTE*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < width; ++x, in += 4) {
            *out++ = in[0];
            *out++ = in[1];
            *out++ = in[2];
        }
    }
    return bgr;
}

bool Encode(IWICImagingFactory* factory, IStream* stream, const std::vector<BYTE>& bgr, int width,
            int height, std::string* reason) {
    Held<IWICBitmapEncoder> encoder;
    HRESULT hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder.p);
    if (FAILED(hr)) {
        *reason = Failed("No PNG encoder: CreateEncoder", hr);
        return false;
    }
    if (FAILED(hr = encoder.p->Initialize(stream, WICBitmapEncoderNoCache))) {
        *reason = Failed("IWICBitmapEncoder::Initialize", hr);
        return false;
    }
    Held<IWICBitmapFrameEncode> frame;
    // The second call runs only if the first succeeded, so frame.p is set by then; hr keeps the
    // code of whichever failed.
    if (FAILED(hr = encoder.p->CreateNewFrame(&frame.p, nullptr)) ||
        FAILED(hr = frame.p->Initialize(nullptr))) {
        *reason = Failed("IWICBitmapEncoder::CreateNewFrame", hr);
        return false;
    }
    if (FAILED(hr = frame.p->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)))) {
        *reason = Failed("IWICBitmapFrameEncode::SetSize", hr);
        return false;
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    hr = frame.p->SetPixelFormat(&format);
    // SetPixelFormat may succeed yet put another format in its argument, and the BGR bytes would
    // then be misread. hr is a success code in that case, so E_NOTIMPL is reported instead.
    if (FAILED(hr) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
        *reason = Failed("24-bit pixels: SetPixelFormat", FAILED(hr) ? hr : E_NOTIMPL);
        return false;
    }
    // Matches ToBgr's packed rows, with no rounding up to four bytes: width 5 gives 15.
    const UINT stride = static_cast<UINT>(width) * RGB_BYTES;
    // The order matters: pixels, then the frame's Commit, then the encoder's, which finishes the
    // file.
    if (FAILED(hr = frame.p->WritePixels(static_cast<UINT>(height), stride,
                                         static_cast<UINT>(bgr.size()),
                                         const_cast<BYTE*>(bgr.data()))) ||
        FAILED(hr = frame.p->Commit()) || FAILED(hr = encoder.p->Commit())) {
        *reason = Failed("Writing the PNG", hr);
        return false;
    }
    return true;
}

}  // namespace

bool OSPNG_Encode(const void* pixels, int pitch, int width, int height,
                  std::vector<std::uint8_t>* png, std::string* reason) {
    Held<IWICImagingFactory> factory;
    if (!OSCOM_Factory("No image encoder (WIC): CoCreateInstance", &factory, reason)) {
        return false;
    }
    HRESULT hr = S_OK;
    Held<IStream> stream;
    // TRUE ties the memory block to the stream, which frees it on its last release, so nothing
    // here calls GlobalFree.
    if (FAILED(hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream.p))) {
        *reason = Failed("CreateStreamOnHGlobal", hr);
        return false;
    }
    if (!Encode(factory.p, stream.p, ToBgr(pixels, pitch, width, height), width, height, reason)) {
        return false;
    }
    HGLOBAL memory = nullptr;
    STATSTG stat{};
    // The length comes from Stat because the block itself can be larger than the data written.
    if (FAILED(hr = GetHGlobalFromStream(stream.p, &memory)) ||
        FAILED(hr = stream.p->Stat(&stat, STATFLAG_NONAME))) {
        *reason = Failed("Reading the PNG back", hr);
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(memory));
    if (bytes == nullptr) {
        *reason = "Reading the PNG back failed";
        return false;
    }
    png->assign(bytes, bytes + stat.cbSize.QuadPart);
    GlobalUnlock(memory);
    return true;
}
