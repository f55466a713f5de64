/*
 * Copies pages and the objects they reach from one PDF into another. copy_pages and copy pass
 * values to translate, which rebuilds direct values and asks target_of for each reference;
 * target_of creates an unfilled copy and queues it, and drain fills the queue's entries, which may
 * queue more. The map of finished and pending copies is shared by all calls, so an object is
 * copied once and reference loops end. Stream bytes are not copied here: a provider reads them
 * from the source when the target is written.
 */
#include "docs/pdf_copy.h"

#include "docs/pdf_limits.h"

#include <set>
#include <stdexcept>

namespace orvi {

namespace {

constexpr const char* nesting_reason = "dữ liệu lồng quá sâu";

// Objects that describe the source's structure rather than its pages' content: they are rebuilt
// in the target, never copied.
bool is_structure(QPDFObjectHandle object) {
    // A stream carries its /Type in its dictionary. An object without a /Type name counts as
    // content and is copied.
    QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
    if (!dict.isDictionary())
        return false;
    QPDFObjectHandle type = dict.getKey("/Type");
    if (!type.isName())
        return false;
    std::string name = type.getName();
    return name == "/Page" || name == "/Pages" || name == "/Catalog" || name == "/Outlines" ||
           name == "/Outline";
}

} // namespace

// Hands the writer each copied stream's encoded bytes, read from the source stream on demand.
class PdfObjectCopier::StreamData : public QPDFObjectHandle::StreamDataProvider {
public:
    // The true announces support for retries, which makes qpdf call the overload that takes
    // suppress_warnings and will_retry.
    StreamData() : StreamDataProvider(true) {}

    // The key is the stream's id in the target, because that is the id qpdf passes back when it
    // asks for the data.
    void add(QPDFObjGen target, QPDFObjectHandle source) { m_sources.emplace(target, std::move(source)); }

    bool provideStreamData(QPDFObjGen const& og, Pipeline* pipeline, bool suppress_warnings,
                           bool will_retry) override {
        auto found = m_sources.find(og);
        if (found == m_sources.end())
            throw std::logic_error("copied stream without a source");
        // The encoded bytes as they are; the return value is whether they all arrived.
        bool filtering_attempted = false;
        return found->second.pipeStreamData(pipeline, &filtering_attempted, 0, qpdf_dl_none,
                                            suppress_warnings, will_retry);
    }

private:
    std::map<QPDFObjGen, QPDFObjectHandle> m_sources;
};

PdfObjectCopier::PdfObjectCopier(QPDF& target, [[maybe_unused]] QPDF& source)
    : m_target(target), m_stream_data(std::make_shared<StreamData>()) {}

// Gives the target's object for a source reference, creating an unfilled one on first sight. It
// never descends into the object, which keeps the recursion in translate free of reference chains.
QPDFObjectHandle PdfObjectCopier::target_of(QPDFObjectHandle indirect) {
    QPDFObjGen og = indirect.getObjGen();
    // This lookup must come before the structure test: pages being copied are of type /Page too,
    // and links to them would otherwise become null.
    if (auto found = m_copies.find(og); found != m_copies.end())
        return found->second;
    if (m_dropped.contains(og) || indirect.isNull() || is_structure(indirect)) {
        m_dropped.emplace(og, true);
        return QPDFObjectHandle::newNull();
    }
    // A stream exists at once and is filled in place; any other object gets a reserved placeholder
    // that drain replaces.
    QPDFObjectHandle copy = indirect.isStream() ? QPDFObjectHandle::newStream(&m_target)
                                                : QPDFObjectHandle::newReserved(&m_target);
    // Recorded before its contents are translated, so in a loop A → B → A the second A finds this
    // copy.
    m_copies.emplace(og, copy);
    m_work.emplace_back(indirect, copy);
    return copy;
}

// A direct copy of the value with every reference replaced by its target; recursion only over
// direct nesting, which is bounded.
QPDFObjectHandle PdfObjectCopier::translate(QPDFObjectHandle value, std::size_t depth) {
    // Depth 0 means the value is the very object being filled, so its own reference is ignored;
    // following it would only return the placeholder. Callers that want references kept start at
    // depth 1.
    if (depth > 0 && value.isIndirect())
        return target_of(value);
    if (depth > max_value_nesting)
        throw std::runtime_error(nesting_reason);
    switch (value.getTypeCode()) {
    case ::ot_array: {
        QPDFObjectHandle array = QPDFObjectHandle::newArray();
        int n = value.getArrayNItems();
        for (int i = 0; i < n; ++i)
            array.appendItem(translate(value.getArrayItem(i), depth + 1));
        return array;
    }
    case ::ot_dictionary: {
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        for (const std::string& key : value.getKeys())
            dict.replaceKey(key, translate(value.getKey(key), depth + 1));
        return dict;
    }
    case ::ot_boolean:
        return QPDFObjectHandle::newBool(value.getBoolValue());
    case ::ot_integer:
        return QPDFObjectHandle::newInteger(value.getIntValue());
    case ::ot_real:
        // The real is passed on as text, so no digits are lost to rounding.
        return QPDFObjectHandle::newReal(value.getRealValue());
    case ::ot_name:
        return QPDFObjectHandle::newName(value.getName());
    case ::ot_string:
        return QPDFObjectHandle::newString(value.getStringValue());
    default:
        // Nulls, and what cannot stand in an object (operators, inline images, damage).
        return QPDFObjectHandle::newNull();
    }
}

void PdfObjectCopier::drain() {
    while (!m_work.empty()) {
        auto [source, copy] = m_work.front();
        // Translating may append to the queue. The loop still ends, since target_of queues a
        // source object only when it first records its copy.
        m_work.pop_front();
        if (!source.isStream()) {
            m_target.replaceReserved(copy, translate(source, 0));
            continue;
        }
        QPDFObjectHandle dict = source.getDict();
        QPDFObjectHandle copy_dict = copy.getDict();
        // /Length follows from the data written, while /Filter and /DecodeParms go to
        // replaceStreamData below, where they must match the still encoded bytes.
        for (const std::string& key : dict.getKeys())
            if (key != "/Length" && key != "/Filter" && key != "/DecodeParms")
                copy_dict.replaceKey(key, translate(dict.getKey(key), 1));
        m_stream_data->add(copy.getObjGen(), source);
        copy.replaceStreamData(m_stream_data, translate(dict.getKey("/Filter"), 1),
                               translate(dict.getKey("/DecodeParms"), 1));
    }
}

std::vector<QPDFObjectHandle> PdfObjectCopier::copy_pages(const std::vector<QPDFObjectHandle>& pages,
                                                          QPDFObjectHandle parent) {
    std::vector<QPDFObjectHandle> copies;
    copies.reserve(pages.size());
    // Reserved first, so that links from one copied page to another find their target.
    for (const QPDFObjectHandle& page : pages) {
        QPDFObjectHandle copy = QPDFObjectHandle::newReserved(&m_target);
        m_copies.emplace(page.getObjGen(), copy);
        copies.push_back(copy);
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle page = pages[i];
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        for (const std::string& key : page.getKeys())
            if (key != "/Parent")
                dict.replaceKey(key, translate(page.getKey(key), 1));
        // The new parent does not carry the source's inherited values, so each page gets them
        // itself: a page without /Rotate under a node with /Rotate 90 ends up with its own /Rotate
        // 90.
        for (const char* key : inheritable_page_keys) {
            if (dict.hasKey(key))
                continue;
            QPDFObjectHandle value = inherited_page_attribute(page, key);
            if (!value.isNull())
                dict.replaceKey(key, translate(value, 1));
        }
        // The source's /Parent was skipped above, as the source's page tree is not copied.
        dict.replaceKey("/Parent", parent);
        m_target.replaceReserved(copies[i], dict);
    }
    // Fills what the pages refer to; until this is done the target still holds reserved objects.
    drain();
    return copies;
}

QPDFObjectHandle PdfObjectCopier::copy(QPDFObjectHandle value) {
    // Starting at depth 1 turns an indirect value into a reference to its copy, which drain then
    // fills.
    QPDFObjectHandle copy = translate(value, 1);
    drain();
    return copy;
}

QPDFObjectHandle inherited_page_attribute(QPDFObjectHandle page, const char* key) {
    std::set<QPDFObjGen> seen;
    QPDFObjectHandle node = page;
    // Step 0 is the page itself, which leaves room for max_page_tree_depth nodes above it.
    for (std::size_t step = 0; step <= max_page_tree_depth; ++step) {
        if (!node.isDictionary())
            break;
        if (node.hasKey(key))
            return node.getKey(key);
        QPDFObjectHandle parent = node.getKey("/Parent");
        // Only an indirect parent has an id to recognise a loop by; a direct one ends the walk.
        if (!parent.isIndirect() || !parent.isDictionary() || !seen.insert(parent.getObjGen()).second)
            break;
        node = parent;
    }
    return QPDFObjectHandle::newNull();
}

} // namespace orvi
