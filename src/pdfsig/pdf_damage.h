#pragma once
// What the object model says about damage it met. qpdf recovers from a damaged file by warning and
// putting null (or what it could salvage) in an object's place; the signature check and the jobs
// that write documents must not take such a null for what the file held. (This sits with the
// signature check, the lowest module that reads PDFs; the document jobs build on it.)

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <map>
#include <string>
#include <vector>

namespace orvi {

// The model's message without the file's name: "{object}, offset {n}: {detail}", as much of the
// place as it gives.
std::string qpdf_message(const QPDFExc& e);

// The objects the warnings name, each with the message of its first warning. Warnings about no
// particular object are left out.
std::map<QPDFObjGen, std::string> damaged_objects(const std::vector<QPDFExc>& warnings);

} // namespace orvi
