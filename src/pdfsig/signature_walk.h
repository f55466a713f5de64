#pragma once
// Finding the signature dictionaries of a loaded PDF and checking each against the file's bytes.

#include "pdfsig/signature_check.h"

#include <qpdf/QPDF.hh>

#include <optional>
#include <span>
#include <vector>

namespace orvi {

// One check per signature dictionary (a dictionary holding both /ByteRange and /Contents, the
// first an array and the second a string stored in place), in object-number order. `file` is the
// whole file the document was loaded from; the signed ranges are read from it in place.
std::vector<SignatureCheck> check_pdf_signatures(QPDF& pdf, std::span<const unsigned char> file);

// The check of one signature dictionary, or nothing when it is passed over.
std::optional<SignatureCheck> check_signature_dictionary(QPDFObjectHandle dict, std::span<const unsigned char> file);

} // namespace orvi
