#pragma once
// The image objects the benchmarks' generated documents draw: 8-bit RGB samples, stored as given
// or under a filter the samples are already encoded with.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <string>

namespace orvi::bench {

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
