#include "sys/system_photo.h"

#include "sys/win32/com.h"
#include "sys/win32/wide.h"

#include <windows.h>

#include <propidl.h>
#include <wincodec.h>

namespace orvi::sys {

namespace {

using win32::ComPtr;

std::unexpected<SystemPhotoFailure> undecodable(HRESULT hr) {
    return std::unexpected(SystemPhotoFailure{SystemPhotoError::Undecodable, win32::error_text(static_cast<DWORD>(hr))});
}

// The photo's orientation (EXIF values 1 to 8) as the decoder reports it; 1 when it has none.
int orientation_of(IWICBitmapFrameDecode* frame) {
    ComPtr<IWICMetadataQueryReader> reader;
    if (FAILED(frame->GetMetadataQueryReader(reader.out())))
        return 1;
    // The policy name the HEIF and JPEG decoders answer, then the EXIF tag by its place in a
    // JPEG and in a TIFF file, for decoders that know only those.
    for (const wchar_t* query : {L"System.Photo.Orientation", L"/app1/ifd/{ushort=274}", L"/ifd/{ushort=274}"}) {
        PROPVARIANT value;
        PropVariantInit(&value);
        int orientation = 0;
        if (SUCCEEDED(reader->GetMetadataByName(query, &value)) && value.vt == VT_UI2 && value.uiVal >= 1 &&
            value.uiVal <= 8)
            orientation = value.uiVal;
        PropVariantClear(&value);
        if (orientation != 0)
            return orientation;
    }
    return 1;
}

// The turn that makes a photo of that orientation upright (the rotation is clockwise and comes
// before the flip).
WICBitmapTransformOptions upright_transform(int orientation) {
    switch (orientation) {
    case 2:
        return WICBitmapTransformFlipHorizontal;
    case 3:
        return WICBitmapTransformRotate180;
    case 4:
        return WICBitmapTransformFlipVertical;
    case 5:
        return static_cast<WICBitmapTransformOptions>(WICBitmapTransformRotate90 | WICBitmapTransformFlipHorizontal);
    case 6:
        return WICBitmapTransformRotate90;
    case 7:
        return static_cast<WICBitmapTransformOptions>(WICBitmapTransformRotate270 | WICBitmapTransformFlipHorizontal);
    case 8:
        return WICBitmapTransformRotate270;
    default:
        return WICBitmapTransformRotate0;
    }
}

// The source converted from its embedded colour profile to sRGB; the source itself when it has
// no profile or the conversion cannot be set up (its pixels are then taken as sRGB).
ComPtr<IWICBitmapSource> in_srgb(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame,
                                 ComPtr<IWICBitmapSource> source) {
    UINT count = 0;
    if (FAILED(frame->GetColorContexts(0, nullptr, &count)) || count == 0)
        return source;
    std::vector<ComPtr<IWICColorContext>> contexts(count);
    std::vector<IWICColorContext*> raw(count);
    for (UINT i = 0; i < count; ++i) {
        if (FAILED(factory->CreateColorContext(contexts[i].out())))
            return source;
        raw[i] = contexts[i].get();
    }
    ComPtr<IWICColorContext> srgb;
    ComPtr<IWICColorTransform> transform;
    if (FAILED(frame->GetColorContexts(count, raw.data(), &count)) || FAILED(factory->CreateColorContext(srgb.out())) ||
        FAILED(srgb->InitializeFromExifColorSpace(1)) || FAILED(factory->CreateColorTransformer(transform.out())) ||
        FAILED(transform->Initialize(source.get(), raw[0], srgb.get(), GUID_WICPixelFormat24bppBGR)))
        return source;
    ComPtr<IWICBitmapSource> converted = transform.query<IWICBitmapSource>(IID_IWICBitmapSource);
    return converted ? std::move(converted) : std::move(source);
}

} // namespace

std::expected<SystemPhoto, SystemPhotoFailure> decode_photo_with_system(const std::filesystem::path& path,
                                                                         std::uint64_t max_pixels) {
    win32::ComApartment com;
    ComPtr<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  factory.out_void());
    if (FAILED(hr))
        return std::unexpected(SystemPhotoFailure{SystemPhotoError::NoDecoder, win32::error_text(static_cast<DWORD>(hr))});
    ComPtr<IWICBitmapDecoder> decoder;
    hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            decoder.out());
    if (FAILED(hr))
        return std::unexpected(SystemPhotoFailure{SystemPhotoError::NoDecoder, win32::error_text(static_cast<DWORD>(hr))});
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(hr = decoder->GetFrame(0, frame.out())))
        return undecodable(hr);
    UINT width = 0, height = 0;
    if (FAILED(hr = frame->GetSize(&width, &height)))
        return undecodable(hr);
    if (width == 0 || height == 0 || std::uint64_t(width) * height > max_pixels)
        return undecodable(E_INVALIDARG);

    ComPtr<IWICBitmapSource> source = frame.query<IWICBitmapSource>(IID_IWICBitmapSource);
    source = in_srgb(factory.get(), frame.get(), std::move(source));
    WICBitmapTransformOptions turn = upright_transform(orientation_of(frame.get()));
    if (turn != WICBitmapTransformRotate0) {
        ComPtr<IWICBitmapFlipRotator> rotator;
        if (FAILED(hr = factory->CreateBitmapFlipRotator(rotator.out())) ||
            FAILED(hr = rotator->Initialize(source.get(), turn)))
            return undecodable(hr);
        source = rotator.query<IWICBitmapSource>(IID_IWICBitmapSource);
    }
    ComPtr<IWICBitmapSource> rgb;
    if (FAILED(hr = WICConvertBitmapSource(GUID_WICPixelFormat24bppRGB, source.get(), rgb.out())))
        return undecodable(hr);
    SystemPhoto photo;
    if (FAILED(hr = rgb->GetSize(&photo.width, &photo.height)))
        return undecodable(hr);
    UINT stride = photo.width * 3;
    photo.rgb.resize(std::size_t(stride) * photo.height);
    if (FAILED(hr = rgb->CopyPixels(nullptr, stride, static_cast<UINT>(photo.rgb.size()), photo.rgb.data())))
        return undecodable(hr);
    return photo;
}

} // namespace orvi::sys
