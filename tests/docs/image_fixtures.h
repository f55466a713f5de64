#pragma once
// Small images that the image-job tests write for themselves, and a reader for what the jobs wrote.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvi::testing {

struct Pixels {
    int width = 0, height = 0, bands = 0;
    std::vector<std::uint8_t> data; // rows top down, bands interleaved
    const std::uint8_t* at(int x, int y) const {
        return data.data() + (static_cast<std::size_t>(y) * width + x) * bands;
    }
};

// An 8-bit image of w × h with `bands` bands (1 grey, 3 RGB, 4 RGBA) whose pixel (x, y) is filled by
// `fill`; saved by libvips in the format of the path's extension (".jpg[Q=95]" style options allowed).
void write_image(const std::filesystem::path& path, int w, int h, int bands,
                 const std::function<void(int x, int y, std::uint8_t* pixel)>& fill,
                 const std::string& options = "");

// A 200 × 200 RGB image of noise (no codec shrinks it much) in the format of the path's extension,
// cut to the first half of its bytes, as a download broken off midway leaves it.
void write_cut_image(const std::filesystem::path& path);

// The file decoded to 8 bits in its own bands, stored orientation.
Pixels read_pixels(const std::filesystem::path& path);

// A HEIC photo stored sideways: 64 × 32 pixels, the left quarter red and the rest blue, so that
// upright (turned 90° clockwise) it is 32 × 64 with red on top. `heif_orientation` goes into the
// container as its rotation and mirror (1: none); `exif_orientation` into an EXIF block (0: none);
// `thumbnail_orientation` into the rotation and mirror of a thumbnail (0: no thumbnail).
void write_sideways_heic(const std::filesystem::path& path, int heif_orientation, int exif_orientation,
                         int thumbnail_orientation = 0);

// A colour profile of a wide-gamut RGB space (the ProPhoto primaries, gamma 1.8), made by lcms2.
std::string wide_gamut_icc_profile();

// A 16 × 16 HEIC photo of one colour (r, g, b), tagged with `icc` (none when empty).
void write_flat_heic(const std::filesystem::path& path, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                     const std::string& icc);

// `identify -format FORMAT` of the file (ImageMagick), trailing white space removed.
std::string identify(const std::filesystem::path& path, const std::string& format);

} // namespace orvi::testing
