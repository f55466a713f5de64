#pragma once
// The documents the benchmarks generate: pages of text in Helvetica, and images of 8-bit RGB
// samples, stored as given or under a filter the samples are already encoded with.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <string>

namespace orvi::bench {

// A document being generated, its pages added in order; `finish` hangs them in the page tree.
struct GeneratedPdf {
    QPDF pdf;
    QPDFObjectHandle tree;
    QPDFObjectHandle font;
    QPDFObjectHandle kids;

    GeneratedPdf() {
        pdf.emptyPDF();
        tree = pdf.getRoot().getKey("/Pages");
        font = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
        kids = QPDFObjectHandle::newArray();
    }
    GeneratedPdf(const GeneratedPdf&) = delete;
    GeneratedPdf& operator=(const GeneratedPdf&) = delete;

    // A page's resources with the font as /F1.
    QPDFObjectHandle font_resources() const {
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
        resources.getKey("/Font").replaceKey("/F1", font);
        return resources;
    }

    // Draws `image` into a 500-point square low on the page: its resources name it /Im1, and the
    // page's content ends with the drawing.
    static void draw_image(QPDFObjectHandle& resources, const QPDFObjectHandle& image, std::string& content) {
        resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
        resources.getKey("/XObject").replaceKey("/Im1", image);
        content += "q 500 0 0 500 50 150 cm /Im1 Do Q\n";
    }

    // An A4 page drawing `content`.
    void add_page(const QPDFObjectHandle& resources, const std::string& content) {
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/Parent", tree);
        page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 595 842]"));
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        kids.appendItem(pdf.makeIndirectObject(page));
    }

    void finish() {
        tree.replaceKey("/Kids", kids);
        tree.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
    }
};

inline QPDFObjectHandle rgb_image(QPDF& pdf, const std::string& data, int width, int height,
                                  const char* filter = nullptr) {
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, data);
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    if (filter)
        dict.replaceKey("/Filter", QPDFObjectHandle::newName(filter));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return image;
}

} // namespace orvi::bench
