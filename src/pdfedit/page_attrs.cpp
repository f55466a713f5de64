/*
 * Looks up page attributes through the chain of Parents and reduces them to a plain angle and box.
 * page_rotation and page_box both rest on inherited_page_attr, and malformed values fall back to
 * defaults instead of failing. The other helpers copy dictionaries before they are changed.
 */
#include "pdfedit/page_attrs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace orvi {

std::optional<QPDFObjectHandle> inherited_page_attr(QPDF& pdf, QPDFObjGen page, const std::string& key) {
    QPDFObjectHandle node = pdf.getObjectByObjGen(page);
    // Starting with the page itself also catches a Parent chain that leads back to it.
    std::set<QPDFObjGen> seen{page};
    while (node.isDictionary()) {
        // qpdf's hasKey is false for a null value, so the search goes on past such a key.
        if (node.hasKey(key))
            return node.getKey(key);
        QPDFObjectHandle parent = node.getKey("/Parent");
        if (!parent.isIndirect() || !seen.insert(parent.getObjGen()).second)
            return std::nullopt;
        node = parent;
    }
    return std::nullopt;
}

QPDFObjectHandle resolve_object(QPDFObjectHandle object) {
    if (object.isStream())
        return object; // streams are shared, never copied
    return object.isIndirect() || object.isDictionary() || object.isArray() ? object.shallowCopy() : object;
}

int rotation_of_number(double value) {
    int n = 0;
    // The clamp comes before the cast because converting a NaN or out-of-range double to int is
    // undefined.
    if (std::isnan(value))
        n = 0;
    else if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        n = std::numeric_limits<int>::max();
    else if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        n = std::numeric_limits<int>::min();
    else
        n = static_cast<int>(value);
    // A C++ remainder keeps the sign, so -90 needs 360 added to become 270; 100 rounds down to 90.
    int r = n % 360;
    if (r < 0)
        r += 360;
    return r / 90 * 90;
}

int page_rotation(QPDF& pdf, QPDFObjGen page) {
    auto rotate = inherited_page_attr(pdf, page, "/Rotate");
    if (!rotate)
        return 0;
    QPDFObjectHandle value = *rotate; // references resolve on use
    if (value.isInteger())
        return rotation_of_number(static_cast<double>(value.getIntValue()));
    if (value.isReal())
        return rotation_of_number(value.getNumericValue());
    return 0;
}

PdfBox page_box(QPDF& pdf, QPDFObjGen page) {
    auto box = inherited_page_attr(pdf, page, "/CropBox");
    if (!box)
        box = inherited_page_attr(pdf, page, "/MediaBox");
    if (!box || !box->isArray() || box->getArrayNItems() != 4)
        return PdfBox{};
    float e[4];
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = box->getArrayItem(i);
        e[i] = item.isInteger() || item.isReal() ? static_cast<float>(item.getNumericValue()) : 0.0f;
    }
    // A box stored as [612 792 0 0] comes out as 0, 0, 612, 792.
    return {std::min(e[0], e[2]), std::min(e[1], e[3]), std::max(e[0], e[2]), std::max(e[1], e[3])};
}

void set_dict_reference(QPDF& pdf, QPDFObjectHandle dict, const std::string& key1, const std::string& key2, QPDFObjGen id) {
    QPDFObjectHandle current = dict.getKey(key1);
    // Changing the held dictionary in place would reach every other object that refers to it. An
    // entry already under key2 is replaced in the copy.
    QPDFObjectHandle sub = current.isDictionary() ? current.shallowCopy() : QPDFObjectHandle::newDictionary();
    sub.replaceKey(key2, pdf.getObjectByObjGen(id));
    dict.replaceKey(key1, sub);
}

} // namespace orvi
