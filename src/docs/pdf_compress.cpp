#include "base/text.h"
#include "docs/output_path.h"
#include "docs/pdf_document.h"
#include "docs/pdf_jobs.h"
#include "docs/pdf_write.h"

#include <fmt/format.h>

#include <set>

namespace orvi {

namespace fs = std::filesystem;

namespace {

bool is_empty_stream(QPDFObjectHandle& object) {
    if (!object.isStream())
        return false;
    // The declared length rules out almost every stream without reading its data.
    QPDFObjectHandle length = object.getDict().getKey("/Length");
    // A length that is zero, missing or not an integer proves nothing, so the raw data decides
    // below.
    if (length.isInteger() && length.getIntValue() != 0)
        return false;
    return object.getRawStreamData()->getSize() == 0;
}

// Removes every reference to a dropped object from the arrays and dictionaries under `holder`.
void remove_references(QPDFObjectHandle holder, const std::set<QPDFObjGen>& dropped) {
    if (holder.isArray()) {
        // Runs backwards because erasing an item shifts the ones after it.
        for (int i = holder.getArrayNItems() - 1; i >= 0; --i) {
            QPDFObjectHandle item = holder.getArrayItem(i);
            // References are compared but not followed: drop_empty_streams passes every surviving
            // object here itself, so recursion covers direct nesting only and reference loops do
            // no harm.
            if (item.isIndirect()) {
                if (dropped.contains(item.getObjGen()))
                    holder.eraseItem(i);
            } else {
                remove_references(item, dropped);
            }
        }
        return;
    }
    if (!holder.isDictionary() && !holder.isStream())
        return;
    QPDFObjectHandle dict = holder.isStream() ? holder.getDict() : holder;
    // getKeys returns a set of its own, so removing keys does not disturb the loop.
    for (const std::string& key : dict.getKeys()) {
        QPDFObjectHandle value = dict.getKey(key);
        if (value.isIndirect()) {
            if (dropped.contains(value.getObjGen()))
                dict.removeKey(key);
        } else {
            remove_references(value, dropped);
        }
    }
}

// Collects all empty streams first, then clears the references to them, and last turns the objects
// themselves into null.
void drop_empty_streams(QPDF& pdf) {
    std::vector<QPDFObjectHandle> objects = pdf.getAllObjects();
    std::set<QPDFObjGen> dropped;
    for (QPDFObjectHandle& object : objects)
        if (is_empty_stream(object))
            dropped.insert(object.getObjGen());
    if (dropped.empty())
        return;
    // The trailer is not one of the numbered objects, so it needs a call of its own.
    remove_references(pdf.getTrailer(), dropped);
    for (QPDFObjectHandle& object : objects)
        if (!dropped.contains(object.getObjGen()))
            remove_references(object, dropped);
    for (const QPDFObjGen& og : dropped)
        pdf.replaceObject(og, QPDFObjectHandle::newNull());
}

} // namespace

// "{old} → {new} (−{saved}%)" with U+2212 as the minus sign; new is below old.
std::string compress_message(std::uint64_t old_size, std::uint64_t new_size) {
    // The division rounds the remaining share down, so the saving is rounded up: 1000 to 667 bytes
    // gives 100 - 66 = 34. old_size must not be 0, which new_size < old_size guarantees.
    std::uint64_t saved = 100 - (new_size * 100 / old_size);
    return fmt::format("{} → {} (\u2212{}%)", format_size(old_size), format_size(new_size), saved);
}

JobOutcome job_compress_pdf(const fs::path& input) {
    std::uint64_t old_size = file_size_of(input);
    auto source = open_pdf_document(input);
    if (!source)
        return std::unexpected(source.error());
    QPDF& pdf = **source;
    try {
        drop_empty_streams(pdf);
    } catch (const std::exception& e) {
        return std::unexpected(pdf_error_reason(e));
    }
    auto output = create_unique_output(parent_dir_or_dot(input),
                                       fmt::format("{} (nén)", file_stem_or_default(input)), "pdf");
    if (!output)
        return std::unexpected(output.error());
    // Removed again on every way out except a copy that is really smaller.
    PendingOutput pending(*output);
    auto written =
        write_pdf(pdf, *output,
                  {.streams = StreamCompression::RecompressAll, .force_version = {}, .minimum_version = {}});
    if (!written)
        return std::unexpected(written.error());
    if (auto unchanged = source->input_unchanged(); !unchanged)
        return std::unexpected(unchanged.error());
    std::uint64_t new_size = *written;
    if (new_size >= old_size)
        return std::unexpected(std::string("File đã tối ưu, không giảm thêm được"));
    pending.keep();
    return JobSuccess{*output, compress_message(old_size, new_size)};
}

} // namespace orvi
