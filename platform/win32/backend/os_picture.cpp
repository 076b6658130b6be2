// Pictures on the platform's SDK: WIC's decoders from memory, a JPEG's orientation from its
// metadata, process liveness and dropped files.
#include <windows.h>
// After <windows.h>, which they build on.
#include <propidl.h>
#include <shellapi.h>
#include <wincodec.h>

#include "platform/win32/backend/os_com.h"
#include "platform/win32/backend/os_picture.h"

namespace {

// Converts in two calls: the first, given -1, counts the bytes with the terminator, so 1 means an
// empty text and 0 a failed conversion; both give an empty string.
std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    // One byte less than size: for "abc" size is 4 and the string holds 3, the terminator landing
    // on the string's own closing zero.
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

// The orientation tag of a JPEG's EXIF (System.Photo.Orientation), 1 without one.
int Orientation(IWICBitmapFrameDecode* frame) {
    Held<IWICMetadataQueryReader> reader;
    if (FAILED(frame->GetMetadataQueryReader(&reader.p))) {
        return 1;
    }
    PROPVARIANT value;
    PropVariantInit(&value);
    int orientation = 1;
    // Only a 16-bit value from 1 to 8 is taken; a missing tag, another type or a value such as 0
    // or 9 leaves the upright 1.
    if (SUCCEEDED(reader.p->GetMetadataByName(L"/app1/ifd/{ushort=274}", &value)) &&
        value.vt == VT_UI2 && value.uiVal >= 1 && value.uiVal <= 8) {
        orientation = value.uiVal;
    }
    // Frees whatever the reader put into value, also when its type was refused above.
    PropVariantClear(&value);
    return orientation;
}

// Gives the pixels as stored, not turned by the orientation. Nothing is allocated for them until
// the size has passed max_pixels.
bool DecodeFrame(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, std::int64_t max_pixels,
                 int* width, int* height, std::vector<std::uint8_t>* rgba, std::string* reason) {
    UINT w = 0;
    UINT h = 0;
    HRESULT hr = frame->GetSize(&w, &h);
    if (FAILED(hr)) {
        *reason = OSCOM_Failed("Reading the picture's size", hr);
        return false;
    }
    // Widened to 64 bits before multiplying: 70000 x 70000 is 4,900,000,000, which would wrap in
    // 32. The refused size is still handed out, where the other failures leave width and height at
    // 0.
    if (w == 0 || h == 0 || static_cast<std::int64_t>(w) * h > max_pixels) {
        *width = static_cast<int>(w);
        *height = static_cast<int>(h);
        *reason = "";
        return false;
    }
    Held<IWICFormatConverter> converter;
    if (FAILED(hr = factory->CreateFormatConverter(&converter.p)) ||
        FAILED(hr = converter.p->Initialize(frame, GUID_WICPixelFormat32bppRGBA,
                                            WICBitmapDitherTypeNone, nullptr, 0.0,
                                            WICBitmapPaletteTypeCustom))) {
        *reason = OSCOM_Failed("Converting the picture to RGBA", hr);
        return false;
    }
    // Rows are packed with no padding, w * 4 bytes each: a 3 x 2 picture takes 24 bytes, its
    // second row starting at 12.
    rgba->resize(static_cast<std::size_t>(w) * h * 4);
    if (FAILED(hr = converter.p->CopyPixels(nullptr, w * 4, static_cast<UINT>(rgba->size()),
                                            rgba->data()))) {
        *reason = OSCOM_Failed("Decoding the picture", hr);
        return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace

bool OSPIC_Decode(const std::uint8_t* bytes, std::size_t size, std::int64_t max_pixels, int* width,
                  int* height, int* orientation, std::vector<std::uint8_t>* rgba,
                  std::string* reason) {
    *width = 0;
    *height = 0;
    Held<IWICImagingFactory> factory;
    if (!OSCOM_Factory("No image decoder (WIC): CoCreateInstance", &factory, reason)) {
        return false;
    }
    HRESULT hr = S_OK;
    // The stream reads the caller's bytes in place without copying them, so they must stay valid
    // until the pixels are copied out, which happens before this function returns.
    Held<IWICStream> stream;
    if (FAILED(hr = factory.p->CreateStream(&stream.p)) ||
        FAILED(hr = stream.p->InitializeFromMemory(const_cast<BYTE*>(bytes),
                                                   static_cast<DWORD>(size)))) {
        *reason = OSCOM_Failed("IWICStream::InitializeFromMemory", hr);
        return false;
    }
    Held<IWICBitmapDecoder> decoder;
    hr = factory.p->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                            &decoder.p);
    // No installed decoder recognises the data, told apart from a decoder that failed on it.
    if (hr == WINCODEC_ERR_COMPONENTNOTFOUND) {
        *reason = "Unsupported image format";
        return false;
    }
    if (FAILED(hr)) {
        *reason = OSCOM_Failed("Not a picture the system can decode: CreateDecoderFromStream", hr);
        return false;
    }
    Held<IWICBitmapFrameDecode> frame;
    // Frame 0 only: of an animation or a multi-page file the rest is ignored.
    if (FAILED(hr = decoder.p->GetFrame(0, &frame.p))) {
        *reason = OSCOM_Failed("Reading the picture's first frame", hr);
        return false;
    }
    *orientation = Orientation(frame.p);
    return DecodeFrame(factory.p, frame.p, max_pixels, width, height, rgba, reason);
}

bool OSPIC_ProcessAlive(long pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        // No such process; one that may not be opened is someone else's, alive.
        return GetLastError() != ERROR_INVALID_PARAMETER;
    }
    // A process handle is signalled once the process has ended, so a wait of no time that times
    // out means it still runs.
    const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

// Takes the first file of the drop only, and uses up the handle: the caller must not touch drop
// afterwards.
std::string OSPIC_DroppedFile(void* drop) {
    HDROP handle = static_cast<HDROP>(drop);
    std::string path;
    const UINT length = DragQueryFileW(handle, 0, nullptr, 0);
    if (length > 0) {
        // The length leaves out the terminator, which the second call needs room for.
        std::wstring wide(length + 1, L'\0');
        if (DragQueryFileW(handle, 0, wide.data(), length + 1) > 0) {
            path = Utf8(wide.c_str());
        }
    }
    DragFinish(handle);
    return path;
}
