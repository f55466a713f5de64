/*
 * Turns HEIC photos into JPEG files one after the other and stops at the first failure; outputs
 * written before it stay on disk. Each photo is read whole, recognised by its container, then
 * decoded by the image library if that has a HEIF loader and otherwise by the system. The pixels
 * are encoded and written as a new file that takes over the photo's date. Failures travel as
 * std::expected texts, and libvips exceptions from turning or encoding are caught in convert_one.
 * The job entry point adds only an ImageThreadScope around the same conversion.
 */
#include "docs/heic_to_jpg.h"

#include "base/fs_path.h"
#include "base/text.h"
#include "docs/heif_container.h"
#include "docs/image_library.h"
#include "docs/image_output.h"
#include "docs/job_input.h"
#include "docs/output_path.h"
#include "sys/files.h"
#include "sys/system_photo.h"

#include <fmt/format.h>
#include <libexif/exif-data.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace orvi {

namespace fs = std::filesystem;
using vips::VImage;

namespace {

constexpr int heic_quality = 95;
// Not "HEIF": a row whose text names HEIF offers the HEIF extension.
constexpr std::string_view not_heif_text = "file không phải ảnh HEIC";

// libexif counts references; dropping the single one held here frees the data and its entries.
struct ExifFree {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

} // namespace

std::optional<int> exif_orientation(std::string_view exif) {
    // A copy is needed because the lead must sit directly before the TIFF bytes. The explicit
    // length 6 keeps the two NULs, which a plain C string would lose.
    std::string block;
    // libexif looks for its "Exif\0\0" lead; the HEIF loader hands over the TIFF part alone.
    if (!exif.starts_with(std::string_view("Exif\0\0", 6)))
        block.assign("Exif\0\0", 6);
    block.append(exif);
    std::unique_ptr<ExifData, ExifFree> data(exif_data_new_from_data(
        reinterpret_cast<const unsigned char*>(block.data()), static_cast<unsigned int>(block.size())));
    if (!data)
        return std::nullopt;
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // exif_get_short reads two bytes without knowing how long the entry is, so format, count and
    // size are checked first.
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2)
        return std::nullopt;
    // TIFF data may have either byte order: the bytes 00 06 are 6 in big-endian data but 1536 in
    // little-endian data, which the range check would refuse.
    int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    if (value < 1 || value > 8)
        return std::nullopt;
    return value;
}

namespace {

struct Converted {
    fs::path output;
    std::uint64_t before = 0, after = 0;
};

bool heif_decoder_present() {
    // The library must be started before its operations can be looked up by name.
    ensure_image_library();
    return vips_type_find("VipsOperation", "heifload_buffer") != 0;
}

// Asks libvips which loader it would choose for the bytes. When it finds none it leaves a message
// in its error buffer, which is cleared so that it does not turn up in the text of a later error.
bool is_heif(std::string_view bytes) {
    const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    if (loader == nullptr) {
        vips_error_clear();
        return false;
    }
    return std::string_view(loader).starts_with("VipsForeignLoadHeif");
}

// The photo turned upright once: by the container's own rotation and mirror, which the decoder
// has applied, or else by its EXIF orientation. Then sRGB by its colour profile, 8 bits, no alpha.
VImage upright_srgb(VImage image, std::string_view file) {
    if (!heif_has_transform(file) && image.get_typeof("exif-data") != 0) {
        std::size_t size = 0;
        const void* exif = image.get_blob("exif-data", &size);
        std::optional<int> orientation =
            exif_orientation(std::string_view(static_cast<const char*>(exif), size));
        if (orientation && *orientation != 1) {
            // The metadata of an image that others may share must not be changed, so the tag is
            // set on a copy. autorot then reads that tag and turns the pixels.
            image = image.copy();
            image.set("orientation", *orientation);
            image = image.autorot();
        }
    }
    // With "embedded" set, the photo's own profile is the source of the conversion; an image
    // without a profile goes straight to to_rgb8.
    if (image.get_typeof("icc-profile-data") != 0)
        image = image.icc_transform("srgb", VImage::option()->set("embedded", true)->set("depth", 8));
    return to_rgb8(image);
}

// Best effort: the JPEG is already written, so a date that cannot be read or set does not fail the
// job.
void keep_modification_time(const fs::path& source, const fs::path& output) {
    std::error_code ec;
    fs::file_time_type time = fs::last_write_time(source, ec);
    if (ec)
        return;
    fs::last_write_time(output, time, ec);
    if (ec)
        std::fprintf(stderr, "keep date failed: %s\n", ec.message().c_str());
}

std::expected<Converted, std::string> convert_one(const fs::path& path) {
    sys::InputResult read = sys::read_input_file(path, max_job_input_bytes);
    if (read.outcome != sys::InputOutcome::Read)
        return std::unexpected(failure_of_file(path, sys::input_failure_reason(read)));
    // A reference to the bytes in `read`, which must outlive the encoding because libvips decodes
    // from them lazily.
    const std::string& file = read.bytes;
    // A JPEG (or anything else) named .heic needs no codec: installing one would not help.
    if (!is_heif_container(file))
        return std::unexpected(failure_of_file(path, not_heif_text));

    auto undecodable = [](const std::string& text) {
        return std::unexpected(fmt::format("Không giải mã được ảnh: {}", text));
    };
    auto save = [](const VImage& upright) {
        // "strip" drops the metadata, so no orientation tag is left to make a viewer turn the
        // upright pixels again.
        return encode_image(upright, ".jpg", VImage::option()->set("Q", heic_quality)->set("strip", true));
    };
    std::expected<PixelBuffer, std::string> encoded;
    // Both tests count: the library may have a HEIF loader and still not choose it for these
    // bytes, and then the system decoder is tried as well.
    if (!heif_decoder_present() || !is_heif(file)) {
        // Without a HEIF loader in the image library (the Windows build), the system's own
        // decoder, which Windows has once the HEIF extension is installed.
        auto photo = sys::decode_photo_with_system(path, max_image_pixels);
        if (!photo)
            return std::unexpected(photo.error().kind == sys::SystemPhotoError::NoDecoder
                                       ? std::string(heif_missing_text)
                                       : fmt::format("Không giải mã được ảnh: {}", photo.error().text));
        try {
            encoded = save(image_over_pixels(photo->rgb.data(), static_cast<int>(photo->width),
                                             static_cast<int>(photo->height), 3));
        } catch (const vips::VError& e) {
            return undecodable(image_error_text(e));
        }
    } else {
        // Turning an image reads its rows out of order, which sequential access would not allow.
        auto opened = open_image_buffer(file, Access::Random);
        if (!opened)
            return undecodable(opened.error());
        try {
            encoded = save(upright_srgb(*opened, file));
        } catch (const vips::VError& e) {
            return undecodable(image_error_text(e));
        }
    }
    if (!encoded)
        return undecodable(encoded.error());

    auto output = write_new_output(parent_dir_or_dot(path), file_stem_or_default(path), "jpg",
                                   jpeg_as_jfif(encoded->view()));
    if (!output)
        return std::unexpected(output.error());
    keep_modification_time(path, *output);
    return Converted{*output, file_size_of(path), file_size_of(*output)};
}

} // namespace

JobOutcome convert_heic_to_jpg(const std::vector<fs::path>& photos) {
    // Without this check an empty list would be reported as a success with an empty output path.
    if (photos.empty())
        return std::unexpected(std::string("không có ảnh"));
    std::uint64_t before = 0, after = 0;
    fs::path last;
    for (const fs::path& path : photos) {
        auto converted = convert_one(path);
        if (!converted)
            return std::unexpected(converted.error());
        before += converted->before;
        after += converted->after;
        last = converted->output;
    }
    // The sizes are sums over all photos, while the path is that of the last output only.
    return JobSuccess{last, fmt::format("{} ảnh · JPG chất lượng 95% · {} → {}", photos.size(),
                                        format_size(before), format_size(after))};
}

JobOutcome job_heic_to_jpg(const std::vector<fs::path>& photos) {
    ImageThreadScope scope;
    return convert_heic_to_jpg(photos);
}

} // namespace orvi
