/*
 * Builds one PDF in memory, a page per image, and writes it to disk once the document is finished.
 * The job function reads each input in turn and hands the bytes to PageBuilder, which either
 * embeds a JPEG unchanged after two marker checks or decodes the image to RGBA and deflates it.
 * Both routes end in add_page, which lays out the page and advances the object counter they share.
 * The catalog and page tree are added after the loop, because the page numbers are known only
 * then. The first failure ends the job before an output is created.
 */
#include "docs/images_to_pdf.h"

#include "base/fs_path.h"
#include "base/text.h"
#include "docs/image_library.h"
#include "docs/image_output.h"
#include "docs/job_input.h"
#include "docs/new_pdf_writer.h"
#include "docs/output_path.h"
#include "sys/files.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace orvi {

namespace fs = std::filesystem;

// A segment's length counts its own two bytes but not the marker, so an APP0 at 2 with length 16
// leads to 2 + 2 + 16 = 20. Four-component files yield none and take the decoding route.
std::optional<int> jpeg_passthrough_components(std::string_view bytes) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t size = bytes.size();
    if (size < 12 || at(0) != 0xFF || at(1) != 0xD8)
        return std::nullopt;
    // Every p visited has p + 9 < size, so the frame header's component count is in range.
    std::size_t p = 2;
    while (true) {
        if (at(p) != 0xFF)
            return std::nullopt;
        unsigned char marker = at(p + 1);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // Marker (2 bytes), length (2), precision (1), height (2) and width (2) precede the
            // count, hence offset 9.
            int components = at(p + 9);
            if (components == 1 || components == 3)
                return components;
            return std::nullopt;
        }
        std::size_t length = (static_cast<std::size_t>(at(p + 2)) << 8) | at(p + 3);
        p = p + 2 + length;
        if (p + 9 >= size)
            return std::nullopt;
    }
}

// Needed beside the header check, which stops at the frame header and so says nothing about the
// scan data after it.
bool jpeg_scans_complete(std::string_view bytes) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t size = bytes.size();
    if (size < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return false;
    std::size_t p = 2;
    bool scanned = false;
    while (p + 1 < size) {
        if (at(p) != 0xFF)
            return false;
        unsigned char marker = at(p + 1);
        if (marker == 0xFF) { // a fill byte before the marker
            ++p;
            continue;
        }
        if (marker == 0xD9)
            return scanned;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // markers without a length
            p += 2;
            continue;
        }
        if (marker == 0x00 || marker == 0xD8 || p + 3 >= size)
            return false;
        // p + 3 < size holds here, so size - p - 2 cannot wrap below zero; a length under 2 would
        // not even cover its own field.
        std::size_t length = (static_cast<std::size_t>(at(p + 2)) << 8) | at(p + 3);
        if (length < 2 || length > size - p - 2)
            return false;
        p += 2 + length;
        if (marker != 0xDA)
            continue;
        // The entropy-coded data of the scan runs to the next marker that is neither a stuffed
        // zero nor a restart marker.
        while (true) {
            // On leaving this loop p stands on the 0xFF of the next marker, so the outer loop goes
            // on with the tables and further scans of a progressive file.
            p = bytes.find('\xFF', p);
            if (p == std::string_view::npos || p + 1 >= size)
                return false;
            unsigned char next = at(p + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                p += 2;
            else if (next == 0xFF)
                ++p;
            else
                break;
        }
        scanned = true;
    }
    return false;
}

// The smaller ratio wins so that both sides fit; 48 is the margin taken twice. For 1000 × 500 the
// page is 842 × 595 and s = min(794 / 1000, 547 / 500) = 0.794, giving a = 794, d = 397, e = 24, f
// = 99. A square image gets the portrait page, small images are enlarged, and neither side may be
// 0, since both are divisors.
ImagePlacement image_placement(std::uint32_t w, std::uint32_t h) {
    ImagePlacement placement{};
    bool landscape = w > h;
    placement.page_width = landscape ? 842.0f : 595.0f;
    placement.page_height = landscape ? 595.0f : 842.0f;
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    float s = std::min((placement.page_width - 48.0f) / fw, (placement.page_height - 48.0f) / fh);
    placement.a = fw * s;
    placement.d = fh * s;
    placement.e = (placement.page_width - placement.a) * 0.5f;
    placement.f = (placement.page_height - placement.d) * 0.5f;
    return placement;
}

namespace {

std::expected<std::string, std::string> deflate_level6(std::string_view data) {
    // The worst-case size, so the buffer cannot be too small; compress2 overwrites length with the
    // bytes really used, and the resize cuts the rest.
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::string out(length, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                       reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
    if (rc != Z_OK)
        return std::unexpected(fmt::format("zlib: {}", zError(rc)));
    out.resize(length);
    return out;
}

// One image's page, added to the document under construction.
class PageBuilder {
public:
    explicit PageBuilder(NewPdfWriter& pdf) : m_pdf(pdf) {}

    // Adds the image of `path` whose bytes are `bytes`; the page number on success.
    std::expected<std::uint32_t, std::string> add(const fs::path& path, std::string_view bytes);
    std::uint32_t next() const { return m_next; }

private:
    std::expected<std::uint32_t, std::string> add_jpeg(std::string_view bytes, int components);
    std::expected<std::uint32_t, std::string> add_decoded(const fs::path& path, std::string_view bytes);
    std::uint32_t add_page(std::uint32_t w, std::uint32_t h, bool soft_mask);

    NewPdfWriter& m_pdf;
    // The first free object number; 1 and 2 are kept for the catalog and page tree. A page at k
    // owns k + 1 (image), k + 2 (content) and, with transparency, k + 3 (soft mask).
    std::uint32_t m_next = 3;
};

std::expected<std::uint32_t, std::string> PageBuilder::add(const fs::path& path, std::string_view bytes) {
    // A JPEG cut short would go into the PDF as it is, and readers would show its lower part
    // grey: only a complete one passes through, any other is decoded, which names the damage.
    if (auto components = jpeg_passthrough_components(bytes); components && jpeg_scans_complete(bytes))
        return add_jpeg(bytes, *components);
    return add_decoded(path, bytes);
}

// Opening the image supplies the size for the dictionary and applies the pixel limit; the file's
// own bytes become the stream, so nothing is recompressed.
std::expected<std::uint32_t, std::string> PageBuilder::add_jpeg(std::string_view bytes, int components) {
    auto image = open_image_buffer(bytes, Access::Sequential);
    if (!image)
        return std::unexpected(image.error());
    auto w = static_cast<std::uint32_t>(image->width()), h = static_cast<std::uint32_t>(image->height());
    std::uint32_t k = m_next;
    m_pdf.add_stream(k + 1,
                     fmt::format(" /Type /XObject /Subtype /Image /Filter /DCTDecode /Width {} /Height {}"
                                 " /BitsPerComponent 8 /ColorSpace {}",
                                 w, h, components == 1 ? "/DeviceGray" : "/DeviceRGB"),
                     bytes);
    return add_page(w, h, false);
}

std::expected<std::uint32_t, std::string> PageBuilder::add_decoded(const fs::path& path,
                                                                   std::string_view bytes) {
    auto fail = [&](const std::string& text) { return std::unexpected(failure_of_file(path, text)); };
    auto image = open_image_buffer(bytes, Access::Sequential);
    if (!image)
        return fail(image.error());
    std::expected<PixelBuffer, std::string> rgba;
    try {
        rgba = image_pixels(to_rgba8(*image));
    } catch (const vips::VError& e) {
        return fail(image_error_text(e));
    }
    if (!rgba)
        return fail(rgba.error());
    auto w = static_cast<std::uint32_t>(image->width()), h = static_cast<std::uint32_t>(image->height());
    std::size_t pixels = static_cast<std::size_t>(w) * h;
    // The loops below index w × h × 4 bytes, so a buffer of another size must stop here.
    if (rgba->size != pixels * 4)
        return fail("kích thước ảnh giải mã không khớp");

    const unsigned char* p = rgba->begin();
    std::string rgb(pixels * 3, '\0');
    bool opaque = true;
    // A PDF image carries no interleaved alpha, so the colour is split off here; one pixel with
    // alpha below 255 is enough to require a soft mask.
    for (std::size_t i = 0; i < pixels; ++i) {
        rgb[i * 3] = static_cast<char>(p[i * 4]);
        rgb[i * 3 + 1] = static_cast<char>(p[i * 4 + 1]);
        rgb[i * 3 + 2] = static_cast<char>(p[i * 4 + 2]);
        opaque = opaque && p[i * 4 + 3] == 255;
    }
    std::uint32_t k = m_next;
    std::string smask_entry;
    if (!opaque) {
        std::string alpha(pixels, '\0');
        for (std::size_t i = 0; i < pixels; ++i)
            alpha[i] = static_cast<char>(p[i * 4 + 3]);
        auto packed = deflate_level6(alpha);
        if (!packed)
            return fail(packed.error());
        m_pdf.add_stream(
            k + 3,
            fmt::format(" /Type /XObject /Subtype /Image /Filter /FlateDecode /Width {} /Height {}"
                        " /BitsPerComponent 8 /ColorSpace /DeviceGray",
                        w, h),
            *packed);
        smask_entry = fmt::format(" /SMask {} 0 R", k + 3);
    }
    // Frees the RGBA buffer before deflating: for 4000 × 3000 pixels that is 48 MB held beside 36
    // MB of RGB. p dangles from here on.
    rgba = {};
    auto packed = deflate_level6(rgb);
    if (!packed)
        return fail(packed.error());
    m_pdf.add_stream(k + 1,
                     fmt::format(" /Type /XObject /Subtype /Image /Filter /FlateDecode /Width {} /Height {}"
                                 " /BitsPerComponent 8 /ColorSpace /DeviceRGB{}",
                                 w, h, smask_entry),
                     *packed);
    return add_page(w, h, !opaque);
}

std::uint32_t PageBuilder::add_page(std::uint32_t w, std::uint32_t h, bool soft_mask) {
    std::uint32_t k = m_next;
    ImagePlacement at = image_placement(w, h);
    m_pdf.add_object(k, fmt::format("<< /Type /Page /MediaBox [0 0 {} {}] /Parent 2 0 R /Contents {} 0 R"
                                    " /Resources << /XObject << /Im {} 0 R >> >> >>",
                                    new_pdf_number(at.page_width), new_pdf_number(at.page_height), k + 2,
                                    k + 1));
    // PDF draws an image into the unit square, so the matrix scales it to a × d points and shifts
    // it to (e, f); q and Q confine the change.
    std::string content = fmt::format("q\n{} 0 0 {} {} {} cm\n/Im Do\nQ\n", new_pdf_number(at.a),
                                      new_pdf_number(at.d), new_pdf_number(at.e), new_pdf_number(at.f));
    m_pdf.add_stream(k + 2, "", content);
    // soft_mask must match what the caller added, or the next page would reuse the mask's number:
    // an opaque first page takes 3 to 5 and the next starts at 6, a masked one takes 3 to 6 and
    // the next starts at 7.
    m_next = k + (soft_mask ? 4 : 3);
    return k;
}

// The list must not be empty. Three images whose first stem is "cat" give "cat và 2 ảnh khác".
std::string output_stem(const std::vector<fs::path>& images) {
    std::string first = file_stem_or_default(images.front());
    if (images.size() == 1)
        return first;
    return fmt::format("{} và {} ảnh khác", first, images.size() - 1);
}

} // namespace

JobOutcome job_images_to_pdf(const std::vector<fs::path>& images) {
    // Declared first so that it is destroyed last, after the images this thread has opened.
    ImageThreadScope scope;
    if (images.empty())
        return std::unexpected(std::string("không có ảnh"));
    NewPdfWriter pdf;
    PageBuilder pages(pdf);
    std::string kids;
    for (const fs::path& path : images) {
        sys::InputResult read = sys::read_input_file(path, max_job_input_bytes);
        if (read.outcome != sys::InputOutcome::Read)
            return std::unexpected(failure_of_file(path, sys::input_failure_reason(read)));
        auto page = pages.add(path, read.bytes);
        if (!page)
            return std::unexpected(page.error());
        kids += fmt::format("{}{} 0 R", kids.empty() ? "" : " ", *page);
    }
    pdf.add_object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add_object(2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, images.size()));
    // finish consumes the writer, to which pages still holds a reference, so no page may be added
    // after this.
    std::string bytes = std::move(pdf).finish(1);

    auto output = write_new_output(parent_dir_or_dot(images.front()), output_stem(images), "pdf", bytes);
    if (!output)
        return std::unexpected(output.error());
    return JobSuccess{*output,
                      fmt::format("{} trang A4 · {}", images.size(), format_size(file_size_of(*output)))};
}

} // namespace orvi
