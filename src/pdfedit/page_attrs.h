#pragma once
// Reading a page's attributes as the page tree gives them, for writing an edited copy.

#include "pdfedit/rotated_point.h"

#include <qpdf/QPDF.hh>

#include <optional>
#include <string>

namespace orvi {

// The page's value for `key` as stored (a reference stays a reference), else its Parent's, and so
// on up; none when a node on the way is not a dictionary or has neither the key nor a Parent held
// by reference. A loop of Parents ends the search.
std::optional<QPDFObjectHandle> inherited_page_attr(QPDF& pdf, QPDFObjGen page, const std::string& key);

// The object a reference points to (the null object when it cannot be followed), else a copy of
// the object itself.
QPDFObjectHandle resolve_object(QPDFObjectHandle object);

// 0, 90, 180 or 270: the inherited Rotate (a number; anything else 0) saturated to 32 bits, made
// non-negative modulo 360 and rounded down to a multiple of 90.
int page_rotation(QPDF& pdf, QPDFObjGen page);
int rotation_of_number(double value);

// The inherited CropBox, or the MediaBox when the page has no CropBox, with its corners ordered;
// [0 0 595 842] when that is not an array of four entries.
PdfBox page_box(QPDF& pdf, QPDFObjGen page);

// dict[key1] becomes a direct copy of the dictionary it held (or a new one) with key2 referring to
// `id`.
void set_dict_reference(QPDF& pdf, QPDFObjectHandle dict, const std::string& key1, const std::string& key2, QPDFObjGen id);

} // namespace orvi
