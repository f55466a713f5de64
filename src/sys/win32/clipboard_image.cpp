#include "sys/win32/clipboard_image.h"

#include "sys/win32/com.h"

#include <windows.h>

#include <wincodec.h>

#include <algorithm>
#include <cstring>

namespace orvi::sys::win32 {

namespace {

// Copies because the bytes may not be aligned for T. The caller must have checked that `at` plus
// the size of T lies inside `bytes`.
template <typename T> T read_le(std::span<const std::uint8_t> bytes, std::size_t at) {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

} // namespace

std::optional<ClipboardImage> rgba_from_dib(std::span<const std::uint8_t> dib, std::uint64_t max_pixels) {
    if (dib.size() < sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    // The fixed offsets below are those of BITMAPINFOHEADER, which the larger V4 and V5 headers
    // begin with.
    auto header_size = read_le<std::uint32_t>(dib, 0);
    auto width = read_le<std::int32_t>(dib, 4);
    auto height = read_le<std::int32_t>(dib, 8);
    auto bit_count = read_le<std::uint16_t>(dib, 14);
    auto compression = read_le<std::uint32_t>(dib, 16);
    if (header_size < sizeof(BITMAPINFOHEADER) || header_size > dib.size() || width <= 0 || height == 0 ||
        height == INT32_MIN)
        return std::nullopt;
    // A negative height means that the first stored row is the top one; otherwise the bottom row
    // comes first.
    bool top_down = height < 0;
    std::uint64_t w = static_cast<std::uint64_t>(width);
    std::uint64_t h = static_cast<std::uint64_t>(top_down ? -static_cast<std::int64_t>(height) : height);
    // Each side is below 2^32, so the product cannot overflow 64 bits.
    if (w * h > max_pixels)
        return std::nullopt;
    std::size_t offset = header_size;
    if (compression == BI_BITFIELDS) {
        if (bit_count != 32)
            return std::nullopt;
        // The masks follow a plain info header; a V4/V5 header holds them itself.
        std::size_t masks_at = header_size == sizeof(BITMAPINFOHEADER) ? header_size : 40;
        if (masks_at + 12 > dib.size())
            return std::nullopt;
        // Only these masks match the blue, green, red byte order that the pixel loop below
        // assumes.
        if (read_le<std::uint32_t>(dib, masks_at) != 0x00FF0000 ||
            read_le<std::uint32_t>(dib, masks_at + 4) != 0x0000FF00 ||
            read_le<std::uint32_t>(dib, masks_at + 8) != 0x000000FF)
            return std::nullopt;
        // Separate masks push the pixels back, to 40 + 12 = 52.
        if (header_size == sizeof(BITMAPINFOHEADER))
            offset += 12;
    } else if (compression != BI_RGB || (bit_count != 24 && bit_count != 32)) {
        // Palette images, 16-bit pixels and compressed data end here.
        return std::nullopt;
    }
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, which gives a
    // stride of 12 with 9 bytes used.
    std::uint64_t stride = ((w * bit_count + 31) / 32) * 4;
    // Dividing the bytes left by the stride checks for h whole rows without a product that could
    // overflow.
    if (offset > dib.size() || (dib.size() - offset) / stride < h)
        return std::nullopt;
    ClipboardImage image;
    image.width = static_cast<std::uint32_t>(w);
    image.height = static_cast<std::uint32_t>(h);
    image.rgba.resize(w * h * 4);
    bool any_alpha = false;
    for (std::uint64_t y = 0; y < h; ++y) {
        // For a bottom-up image of 2 rows, output row 0 is read from stored row 1.
        const std::uint8_t* row = dib.data() + offset + (top_down ? y : h - 1 - y) * stride;
        std::uint8_t* out = image.rgba.data() + y * w * 4;
        for (std::uint64_t x = 0; x < w; ++x) {
            const std::uint8_t* px = row + x * (bit_count / 8);
            out[x * 4] = px[2];
            out[x * 4 + 1] = px[1];
            out[x * 4 + 2] = px[0];
            out[x * 4 + 3] = bit_count == 32 ? px[3] : 255;
            any_alpha = any_alpha || (bit_count == 32 && px[3] != 0);
        }
    }
    // Most programs leave the fourth byte of 32-bit pixels zero: such an image is opaque.
    if (bit_count == 32 && !any_alpha)
        for (std::size_t i = 3; i < image.rgba.size(); i += 4)
            image.rgba[i] = 255;
    return image;
}

std::vector<std::uint8_t> dib_from_rgba(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> rgba) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(width);
    // The negative height marks the rows as top-down, so they are copied in the order they come.
    header.bV5Height = -static_cast<LONG>(height);
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5SizeImage = width * height * 4;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    header.bV5CSType = 0x73524742; // LCS_sRGB, whose macro is a multi-character constant
    header.bV5Intent = LCS_GM_IMAGES;
    std::vector<std::uint8_t> dib(sizeof header + std::size_t(width) * height * 4);
    std::memcpy(dib.data(), &header, sizeof header);
    std::uint8_t* out = dib.data() + sizeof header;
    // A short `rgba` leaves the remaining pixels zero. Its size is cut to whole pixels, 10 bytes
    // to 8, so that the reads up to i + 3 stay inside it.
    std::size_t bytes = std::min(std::size_t(width) * height * 4, rgba.size() / 4 * 4);
    for (std::size_t i = 0; i < bytes; i += 4) {
        out[i] = rgba[i + 2];
        out[i + 1] = rgba[i + 1];
        out[i + 2] = rgba[i];
        out[i + 3] = rgba[i + 3];
    }
    return dib;
}

std::vector<std::uint8_t> png_from_rgba(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> rgba) {
    if (width == 0 || height == 0 || rgba.size() < std::uint64_t(width) * height * 4 ||
        std::uint64_t(width) * 4 * height > 0xFFFFFFFFu)
        return {};
    ComApartment com;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, factory.out_void())))
        return {};
    ComPtr<IWICBitmap> bitmap;
    if (FAILED(factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppRGBA, width * 4,
                                               width * 4 * height, const_cast<BYTE*>(rgba.data()),
                                               bitmap.out())))
        return {};
    ComPtr<IStream> memory;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, memory.out())))
        return {};
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(memory.get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.out(), options.out())) || FAILED(frame->Initialize(options.get())) ||
        FAILED(frame->SetSize(width, height)) || FAILED(frame->SetPixelFormat(&format)) ||
        FAILED(frame->WriteSource(bitmap.get(), nullptr)) || FAILED(frame->Commit()) ||
        FAILED(encoder->Commit()))
        return {};
    STATSTG stat{};
    HGLOBAL block = nullptr;
    if (FAILED(memory->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(memory.get(), &block)))
        return {};
    const void* bytes = GlobalLock(block);
    if (!bytes)
        return {};
    std::vector<std::uint8_t> png(static_cast<const std::uint8_t*>(bytes),
                                  static_cast<const std::uint8_t*>(bytes) + stat.cbSize.QuadPart);
    GlobalUnlock(block);
    return png;
}

std::optional<ClipboardImage> rgba_from_png(std::span<const std::uint8_t> png, std::uint64_t max_pixels) {
    // The stream takes its length as a 32-bit number.
    if (png.empty() || png.size() > 0xFFFFFFFFu)
        return std::nullopt;
    // Declared before the COM pointers, so it is destroyed after they have released their objects.
    ComApartment com;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out()))))
        return std::nullopt;
    ComPtr<IWICStream> stream;
    // The stream reads from the caller's memory without copying it, so `png` must stay valid while
    // the decoder is in use.
    if (FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(png.data()), static_cast<DWORD>(png.size()))))
        return std::nullopt;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                decoder.out())))
        return std::nullopt;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.out())))
        return std::nullopt;
    UINT width = 0, height = 0;
    // The size is checked before the pixel buffer is allocated, so a small file that declares a
    // huge image is turned away early.
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 ||
        std::uint64_t(width) * height > max_pixels)
        return std::nullopt;
    ComPtr<IWICBitmapSource> converted;
    // Brings whatever pixel format the frame has to four bytes per pixel with straight alpha, as
    // ClipboardImage is filled elsewhere in this code.
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppRGBA, frame.get(), converted.out())))
        return std::nullopt;
    ClipboardImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t(width) * height * 4);
    // A null rectangle means the whole image, and a stride of width * 4 leaves no gaps between
    // rows.
    if (FAILED(converted->CopyPixels(nullptr, width * 4, static_cast<UINT>(image.rgba.size()),
                                     image.rgba.data())))
        return std::nullopt;
    return image;
}

} // namespace orvi::sys::win32
