/*
 * Tests the conversion of images to a PDF, from the placement arithmetic and the JPEG checks up to
 * whole jobs on real files. Job tests write their images into a temporary directory, run the job
 * there and read the result back with qpdf, so the writer is not judged by its own code. A shared
 * helper runs the job, opens the PDF and has it checked, and the tests then look at object
 * numbers, matrices and streams. Failing jobs are judged by their error text, by the missing
 * output file or by both.
 */
#include "docs/images_to_pdf.h"

#include "docs/image_fixtures.h"
#include "docs/pdf_fixtures.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <sstream>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_image;

// Fills three bands, so it suits RGB images only. The casts wrap at 256: x = 40 gives 280, stored
// as 24, which keeps the pixels varied on large images too.
void gradient(int x, int y, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(x * 7);
    p[1] = static_cast<std::uint8_t>(y * 5);
    p[2] = static_cast<std::uint8_t>((x + y) * 3);
}

// The tolerance grows with the value, because a float holds a fixed number of digits: for 547 it
// is about 0.00065. The constant part keeps it above zero when the expected value is 0.
void expect_near_float(float actual, double expected) {
    EXPECT_NEAR(actual, expected, std::abs(expected) * 1e-6 + 1e-4);
}

TEST(ImagePlacement, FitsInsideTheMarginAndCentres) {
    // A square goes on an upright page. The margin of 24 leaves 595 - 48 = 547 across and 842 - 48
    // = 794 up, so the width decides. The height is then centred: (842 - 547) / 2 = 147.5.
    ImagePlacement square = image_placement(1000, 1000);
    EXPECT_EQ(square.page_width, 595.0f);
    EXPECT_EQ(square.page_height, 842.0f);
    expect_near_float(square.a, 547);
    expect_near_float(square.d, 547);
    expect_near_float(square.e, 24);
    expect_near_float(square.f, 147.5);

    // An image wider than high turns the page. 842 - 48 = 794 across gives a height of 397, which
    // fits within 595 - 48 = 547, and (595 - 397) / 2 = 99 centres it. The small image is enlarged
    // to fill the space.
    ImagePlacement wide = image_placement(100, 50);
    EXPECT_EQ(wide.page_width, 842.0f);
    EXPECT_EQ(wide.page_height, 595.0f);
    expect_near_float(wide.a, 794);
    expect_near_float(wide.d, 397);
    expect_near_float(wide.e, 24);
    expect_near_float(wide.f, 99);
}

TEST(JpegPassthrough, WalksTheMarkerSegmentsToTheFrameHeader) {
    auto jpeg = [](std::initializer_list<int> bytes) {
        std::string s;
        for (int b : bytes)
            s += static_cast<char>(b);
        // Short inputs are padded with zeros to 12 bytes, so that they are turned down for their
        // markers and not for their length. The length rule has its own case below, built without
        // this helper.
        s.resize(std::max<std::size_t>(s.size(), 12), '\0');
        return s;
    };
    // SOI, an APP0 segment of length 4, then a baseline frame header with the component count.
    auto with_frame = [&](int marker, int components) {
        // A segment length counts its own two bytes, so the walk goes from the APP0 marker at
        // offset 2 to 2 + 2 + 4 = 8, where the frame marker stands. The component count lies nine
        // bytes further, at offset 17.
        return jpeg(
            {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, marker, 0, 11, 8, 0, 16, 0, 16, components, 0, 0});
    };
    // Frame types C0, C1 and C2 pass with 1 or 3 components, and the result is that count. Either
    // a fourth component or frame type C3 is enough to get nullopt.
    EXPECT_EQ(jpeg_passthrough_components(with_frame(0xC0, 3)), 3);
    EXPECT_EQ(jpeg_passthrough_components(with_frame(0xC1, 1)), 1);
    EXPECT_EQ(jpeg_passthrough_components(with_frame(0xC2, 3)), 3);
    EXPECT_EQ(jpeg_passthrough_components(with_frame(0xC0, 4)), std::nullopt) << "CMYK is decoded";
    EXPECT_EQ(jpeg_passthrough_components(with_frame(0xC3, 3)), std::nullopt) << "lossless is decoded";
    EXPECT_EQ(jpeg_passthrough_components(jpeg({0xFF, 0xD8, 0x00, 0xE0})), std::nullopt) << "no marker at 2";
    EXPECT_EQ(jpeg_passthrough_components(jpeg({0x89, 'P', 'N', 'G'})), std::nullopt);
    EXPECT_EQ(jpeg_passthrough_components(std::string("\xFF\xD8\xFF\xC0", 4)), std::nullopt)
        << "under 12 bytes";
    // A segment length that runs past the end ends the walk.
    EXPECT_EQ(jpeg_passthrough_components(jpeg({0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF})), std::nullopt);
}

// The three encodings put different things before the end marker: one plain run of scans, the
// several scans of a progressive file, and restart markers inside the scan data, which must not be
// taken for the end.
TEST(JpegPassthrough, OnlyAJpegWholeUpToItsEndMarkerPassesThrough) {
    TempDir dir;
    write_image(dir / "baseline.jpg", 64, 48, 3, gradient);
    write_image(dir / "progressive.jpg", 64, 48, 3, gradient, "[interlace]");
    write_image(dir / "restarts.jpg", 64, 48, 3, gradient, "[restart_interval=1]");
    for (const char* name : {"baseline.jpg", "progressive.jpg", "restarts.jpg"}) {
        std::string whole = testing::read_file(dir / name);
        EXPECT_TRUE(jpeg_scans_complete(whole)) << name;
        EXPECT_TRUE(jpeg_scans_complete(whole + "trailing bytes"))
            << name << ": what follows the end is not read";
        // The end marker is two bytes long, so this cut removes it and nothing else.
        EXPECT_FALSE(jpeg_scans_complete(whole.substr(0, whole.size() - 2))) << name << ": no end marker";
        EXPECT_FALSE(jpeg_scans_complete(whole.substr(0, whole.size() / 2))) << name;
        // Every cut ends the walk without a fault.
        for (std::size_t n = 0; n < whole.size(); n += 13)
            (void)jpeg_scans_complete(std::string_view(whole).substr(0, n));
    }
    // Headers and an end marker, but no scan: nothing to show.
    EXPECT_FALSE(jpeg_scans_complete(std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xD9", 10)));
    EXPECT_FALSE(jpeg_scans_complete("not a jpeg"));
}

// The library reads a JPEG cut short with its lower part grey; embedded as it is, every reader
// shows it so ("error decoding stream data"). It is decoded instead, which fails.
TEST(ImagesToPdf, ATruncatedJpegFailsWithTheLibrarysTextAndWritesNothing) {
    TempDir dir;
    write_image(dir / "a.jpg", 10, 10, 3, gradient);
    testing::write_cut_image(dir / "cut.jpg");
    // Guards the point of the test: the frame header alone would let this file pass through, so
    // the failure below must come from its missing end.
    ASSERT_TRUE(jpeg_passthrough_components(testing::read_file(dir / "cut.jpg")))
        << "its frame header is whole";
    ::testing::internal::CaptureStderr();
    // The good image comes first, so the job has already dealt with one page when it reaches the
    // cut one. Captured stderr must stay empty: the decoder's complaint belongs in the returned
    // error, not on the console.
    auto outcome = job_images_to_pdf({dir / "a.jpg", dir / "cut.jpg"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // gtest evaluates the streamed text only when the assertion fails, that is when the outcome
    // holds a value, so reading the message there is valid.
    ASSERT_FALSE(outcome) << outcome->message;
    EXPECT_TRUE(outcome.error().starts_with((dir / "cut.jpg").string() + ": ")) << outcome.error();
    EXPECT_FALSE(fs::exists(dir / "a và 1 ảnh khác.pdf"));
}

// What a job wrote, together with the open document. Object handles refer back to their QPDF, so
// this must outlive the pages and images taken from it. The pointer is null after a failed job,
// which is why callers assert it first.
struct WrittenPdf {
    fs::path path;
    std::string message;
    std::unique_ptr<QPDF> pdf;
};

// Uses EXPECT and an early return, because gtest's ASSERT macros work only in functions returning
// void.
WrittenPdf run_job(const std::vector<fs::path>& images) {
    auto outcome = job_images_to_pdf(images);
    EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error());
    if (!outcome)
        return {};
    WrittenPdf written{outcome->output, outcome->message, std::make_unique<QPDF>()};
    // qpdf reads objects from the file as they are asked for, so the PDF must stay in place while
    // the document is in use.
    written.pdf->processFile(outcome->output.c_str());
    EXPECT_TRUE(testing::qpdf_check_ok(outcome->output));
    return written;
}

// The default level returns the bytes as stored in the PDF, which allows comparison with a source
// file. The generalized level undoes Flate compression and yields the samples or the page's
// operators.
std::string stream_bytes(QPDFObjectHandle stream, qpdf_stream_decode_level_e level = qpdf_dl_none) {
    auto data = level == qpdf_dl_none ? stream.getRawStreamData() : stream.getStreamData(level);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// Expects the content to open with one operator and then the six numbers of the matrix: "q 547 0 0
// 547 24 147.5" gives m[0] = 547 and m[5] = 147.5. Numbers that cannot be read come out as 0 and
// fail the comparison in the test.
std::vector<double> content_matrix(QPDFObjectHandle page) {
    std::istringstream in(stream_bytes(page.getKey("/Contents"), qpdf_dl_generalized));
    std::string q;
    std::vector<double> m(6);
    in >> q;
    for (double& v : m)
        in >> v;
    return m;
}

TEST(ImagesToPdf, PagesAndPlacementReadBackByAnIndependentReader) {
    TempDir dir;
    write_image(dir / "square.png", 1000, 1000, 3, gradient);
    write_image(dir / "wide.png", 100, 50, 3, gradient);
    WrittenPdf written = run_job({dir / "square.png", dir / "wide.png"});
    ASSERT_TRUE(written.pdf);
    // The name is the first image's stem plus the number of the other images, here 1.
    EXPECT_EQ(written.path, dir / "square và 1 ảnh khác.pdf");
    EXPECT_EQ(testing::pdfinfo_pages(written.path), 2);

    auto pages = QPDFPageDocumentHelper(*written.pdf).getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    struct Expected {
        double pw, ph, a, d, e, f;
    } expected[] = {{595, 842, 547, 547, 24, 147.5}, {842, 595, 794, 397, 24, 99}};
    // PDF draws an image as a unit square, so a and d are the drawn width and height in points,
    // and e and f the lower left corner. Zeros in between mean no rotation or skew.
    for (std::size_t i = 0; i < 2; ++i) {
        QPDFObjectHandle page = pages[i].getObjectHandle();
        QPDFObjectHandle box = page.getKey("/MediaBox");
        EXPECT_EQ(box.getArrayItem(2).getNumericValue(), expected[i].pw);
        EXPECT_EQ(box.getArrayItem(3).getNumericValue(), expected[i].ph);
        std::vector<double> m = content_matrix(page);
        EXPECT_NEAR(m[0], expected[i].a, 1e-3);
        EXPECT_EQ(m[1], 0);
        EXPECT_EQ(m[2], 0);
        EXPECT_NEAR(m[3], expected[i].d, 1e-3);
        EXPECT_NEAR(m[4], expected[i].e, 1e-3);
        EXPECT_NEAR(m[5], expected[i].f, 1e-3);
        QPDFObjectHandle image = page.getKey("/Resources").getKey("/XObject").getKey("/Im");
        // PNG pixels are stored as deflated samples, and three bands leave no alpha to make a mask
        // from.
        EXPECT_EQ(image.getDict().getKey("/Filter").getName(), "/FlateDecode");
        EXPECT_EQ(image.getDict().getKey("/ColorSpace").getName(), "/DeviceRGB");
        EXPECT_FALSE(image.getDict().hasKey("/SMask"));
    }
    // Object numbers: catalog 1, pages 2, then page, image and content of each image in turn.
    EXPECT_EQ(written.pdf->getRoot().getObjectID(), 1);
    // The first image takes 3, 4 and 5 and the second 6, 7 and 8. The trailer's size is one above
    // the highest number, hence 9.
    EXPECT_EQ(pages[0].getObjectHandle().getObjectID(), 3);
    EXPECT_EQ(pages[1].getObjectHandle().getObjectID(), 6) << "an opaque image takes three numbers";
    EXPECT_EQ(written.pdf->getTrailer().getKey("/Size").getIntValue(), 9);
    EXPECT_TRUE(written.message.starts_with("2 trang A4 · ")) << written.message;
}

TEST(ImagesToPdf, GreyAndRgbJpegsGoInByteForByteCmykIsDecoded) {
    TempDir dir;
    write_image(dir / "grey.jpg", 40, 30, 1,
                [](int x, int, std::uint8_t* p) { p[0] = static_cast<std::uint8_t>(x * 6); });
    write_image(dir / "rgb.jpg", 30, 40, 3, gradient);
    // ImageMagick makes this file, since the libvips fixture tags its images as grey or sRGB only.
    // The check after it makes sure that the JPEG really is CMYK; otherwise the decoding branch
    // would go untested.
    ASSERT_EQ(testing::run({"convert", "-size", "20x10", "xc:#3366cc", "-colorspace", "CMYK",
                            (dir / "cmyk.jpg").string()})
                  .exit_code,
              0);
    ASSERT_EQ(testing::identify(dir / "cmyk.jpg", "%[colorspace]"), "CMYK");

    WrittenPdf written = run_job({dir / "grey.jpg", dir / "rgb.jpg", dir / "cmyk.jpg"});
    ASSERT_TRUE(written.pdf);
    auto pages = QPDFPageDocumentHelper(*written.pdf).getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    auto image_of = [&](std::size_t i) {
        return pages[i].getObjectHandle().getKey("/Resources").getKey("/XObject").getKey("/Im");
    };
    // Equal raw bytes prove that the JPEG was embedded without being encoded again, so no quality
    // is lost.
    EXPECT_EQ(stream_bytes(image_of(0)), testing::read_file(dir / "grey.jpg"));
    EXPECT_EQ(image_of(0).getDict().getKey("/Filter").getName(), "/DCTDecode");
    EXPECT_EQ(image_of(0).getDict().getKey("/ColorSpace").getName(), "/DeviceGray");
    EXPECT_EQ(image_of(0).getDict().getKey("/Width").getIntValue(), 40);
    EXPECT_EQ(stream_bytes(image_of(1)), testing::read_file(dir / "rgb.jpg"));
    EXPECT_EQ(image_of(1).getDict().getKey("/ColorSpace").getName(), "/DeviceRGB");
    // This image is 30 × 40 and the grey one 40 × 30, so swapped width and height would show.
    EXPECT_EQ(image_of(1).getDict().getKey("/Height").getIntValue(), 40);

    QPDFObjectHandle cmyk = image_of(2);
    EXPECT_EQ(cmyk.getDict().getKey("/Filter").getName(), "/FlateDecode");
    EXPECT_EQ(cmyk.getDict().getKey("/ColorSpace").getName(), "/DeviceRGB");
    std::string rgb = stream_bytes(cmyk, qpdf_dl_generalized);
    // Three samples per pixel show that the fourth component is gone. The size is asserted before
    // single bytes are read. The source has red 0x33 = 51 and blue 0xCC = 204; asking for a gap of
    // 60 leaves room for colour conversion and JPEG loss.
    ASSERT_EQ(rgb.size(), 20u * 10u * 3u);
    // #3366cc through CMYK and back stays a mid blue.
    EXPECT_GT(static_cast<unsigned char>(rgb[2]), static_cast<unsigned char>(rgb[0]) + 60);
}

TEST(ImagesToPdf, ASoftMaskOnlyForTransparentPixelsAndTheNumbersAfterIt) {
    TempDir dir;
    // A single pixel, (3, 4), is partly transparent, which must be enough to bring in a mask.
    write_image(dir / "half.png", 8, 8, 4, [](int x, int y, std::uint8_t* p) {
        p[0] = 200, p[1] = 10, p[2] = 10, p[3] = (x == 3 && y == 4) ? 128 : 255;
    });
    write_image(dir / "opaque.png", 8, 8, 4,
                [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 90, p[3] = 255; });
    write_image(dir / "last.png", 8, 8, 3, gradient);
    WrittenPdf written = run_job({dir / "half.png", dir / "opaque.png", dir / "last.png"});
    ASSERT_TRUE(written.pdf);
    auto pages = QPDFPageDocumentHelper(*written.pdf).getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    // The first image uses four numbers, 3 to 6, so the next starts at 7. The opaque one uses
    // three, 7 to 9, so the last starts at 10. An alpha band alone must not reserve a number.
    EXPECT_EQ(pages[0].getObjectHandle().getObjectID(), 3);
    EXPECT_EQ(pages[1].getObjectHandle().getObjectID(), 7) << "the soft mask took k + 3";
    EXPECT_EQ(pages[2].getObjectHandle().getObjectID(), 10) << "no mask for alpha that is 255 everywhere";

    QPDFObjectHandle image = pages[0].getObjectHandle().getKey("/Resources").getKey("/XObject").getKey("/Im");
    QPDFObjectHandle mask = image.getDict().getKey("/SMask");
    ASSERT_TRUE(mask.isStream());
    EXPECT_EQ(mask.getObjectID(), 6);
    EXPECT_EQ(mask.getDict().getKey("/ColorSpace").getName(), "/DeviceGray");
    std::string alpha = stream_bytes(mask, qpdf_dl_generalized);
    // One byte per pixel, 8 * 8 = 64. Pixel (3, 4) is at 4 * 8 + 3 = 35, so a mask with rows and
    // columns swapped would fail here.
    ASSERT_EQ(alpha.size(), 64u);
    EXPECT_EQ(static_cast<unsigned char>(alpha[4 * 8 + 3]), 128);
    EXPECT_EQ(static_cast<unsigned char>(alpha[0]), 255);
    QPDFObjectHandle second =
        pages[1].getObjectHandle().getKey("/Resources").getKey("/XObject").getKey("/Im");
    EXPECT_FALSE(second.getDict().hasKey("/SMask"));

    // The file's own byte order: for the first image the mask comes before its image and page.
    std::string bytes = testing::read_file(written.path);
    // The leading newline keeps a search for object 6 from matching inside 16. The order checked
    // is mask 6, image 4, page 3, content 5.
    EXPECT_LT(bytes.find("\n6 0 obj"), bytes.find("\n4 0 obj"));
    EXPECT_LT(bytes.find("\n4 0 obj"), bytes.find("\n3 0 obj"));
    EXPECT_LT(bytes.find("\n3 0 obj"), bytes.find("\n5 0 obj"));
    EXPECT_LT(bytes.rfind("\n1 0 obj"), bytes.rfind("\n2 0 obj"));
    // Object 12 is the content of the third image, 10 + 2, so the catalog follows the pages'
    // objects.
    EXPECT_GT(bytes.rfind("\n1 0 obj"), bytes.find("\n12 0 obj"));
}

TEST(ImagesToPdf, NamesTheFileAfterTheFirstImageAndTheOthers) {
    TempDir dir;
    write_image(dir / "a.jpg", 10, 10, 3, gradient);
    write_image(dir / "b.png", 10, 10, 3, gradient);
    write_image(dir / "c.gif", 10, 10, 3, gradient);
    std::vector<fs::path> images{dir / "a.jpg", dir / "b.png", dir / "c.gif"};
    auto first = job_images_to_pdf(images);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->output, dir / "a và 2 ảnh khác.pdf");
    EXPECT_TRUE(first->message.starts_with("3 trang A4 · ")) << first->message;
    // The first PDF still exists, so the same images must get a numbered name and leave that file
    // alone.
    auto second = job_images_to_pdf(images);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->output, dir / "a và 2 ảnh khác (1).pdf");

    // With one image there are no others to count, and the name is just its stem.
    auto single = job_images_to_pdf({dir / "b.png"});
    ASSERT_TRUE(single) << single.error();
    EXPECT_EQ(single->output, dir / "b.pdf");
}

TEST(ImagesToPdf, AFailingImageWritesNothing) {
    TempDir dir;
    write_image(dir / "a.png", 10, 10, 3, gradient);
    testing::write_file(dir / "broken.png", "not an image at all");

    EXPECT_EQ(job_images_to_pdf({}).error(), "không có ảnh");
    // A readable image comes first in both batches, so the error must name the second file and not
    // simply the first.
    auto missing = job_images_to_pdf({dir / "a.png", dir / "gone.png"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (dir / "gone.png").string() + ": No such file or directory")
        << "in a batch the text names its file";
    auto broken = job_images_to_pdf({dir / "a.png", dir / "broken.png"});
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with((dir / "broken.png").string() + ": ")) << broken.error();

    // A JPEG start whose first segment has no marker is decoded, and this one cannot be.
    testing::write_file(dir / "fake.jpg", std::string("\xFF\xD8\x00\x01garbage-garbage", 17));
    EXPECT_FALSE(job_images_to_pdf({dir / "fake.jpg"}));
    // Both batches would have used this one name, so a single check after them covers the two.
    EXPECT_FALSE(fs::exists(dir / "a và 1 ảnh khác.pdf"));
    EXPECT_FALSE(fs::exists(dir / "fake.pdf"));
}

TEST(ImagesToPdf, AJpegWithoutAMarkerAfterItsStartIsDecodedNotPassedThrough) {
    TempDir dir;
    write_image(dir / "photo.jpg", 16, 16, 3, gradient);
    // Two stray bytes after FF D8: the decoder skips them with a warning, the pass-through test fails.
    std::string bytes = testing::read_file(dir / "photo.jpg");
    // The explicit length is needed: without it the literal would end at its first zero byte and
    // nothing would be inserted. The first real marker moves from offset 2 to 4.
    bytes.insert(2, std::string("\0\0", 2));
    testing::write_file(dir / "stray.jpg", bytes);
    WrittenPdf written = run_job({dir / "stray.jpg"});
    ASSERT_TRUE(written.pdf);
    auto pages = QPDFPageDocumentHelper(*written.pdf).getAllPages();
    QPDFObjectHandle image = pages[0].getObjectHandle().getKey("/Resources").getKey("/XObject").getKey("/Im");
    // The Flate filter shows that the pixels were decoded; a JPEG passed through would carry
    // DCTDecode.
    EXPECT_EQ(image.getDict().getKey("/Filter").getName(), "/FlateDecode");
    EXPECT_EQ(image.getDict().getKey("/Width").getIntValue(), 16);
}

} // namespace
} // namespace orvi
