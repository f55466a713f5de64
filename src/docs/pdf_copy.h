#pragma once
// Copying pages and the objects they use from one document into another, without recursion
// across indirect objects: a chain of references as long as the file allows is followed from a
// work list, so no outside file can exhaust the stack. Stream data is not read here; the writer
// pulls each stream's encoded bytes from the source when it writes, so the source stays loaded
// until then.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace orvi {

// The attributes a page may inherit from its page-tree nodes.
inline constexpr const char* inheritable_page_keys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

class PdfObjectCopier {
public:
    // One copier per pair of documents: it remembers what it has copied, so objects shared
    // between the pages are copied once.
    PdfObjectCopier(QPDF& target, QPDF& source);

    // Copies the given pages, in order, as new page objects of the target whose /Parent is
    // `parent`; each copy carries its inherited attributes itself. References between the copied
    // pages are kept; references to any other page, page-tree node, catalog or outline of the
    // source become null. Call once, before copy().
    std::vector<QPDFObjectHandle> copy_pages(const std::vector<QPDFObjectHandle>& pages,
                                             QPDFObjectHandle parent);

    // Copies a value of the source (and everything it references) into the target.
    QPDFObjectHandle copy(QPDFObjectHandle value);

private:
    class StreamData;

    QPDFObjectHandle translate(QPDFObjectHandle value, std::size_t depth);
    QPDFObjectHandle target_of(QPDFObjectHandle indirect);
    void drain();

    QPDF& m_target;
    std::shared_ptr<StreamData> m_stream_data;
    std::map<QPDFObjGen, QPDFObjectHandle> m_copies;
    std::map<QPDFObjGen, bool> m_dropped;
    // Source objects whose copy is reserved but not yet filled in.
    std::deque<std::pair<QPDFObjectHandle, QPDFObjectHandle>> m_work;
};

// The attribute `key` of a page: its own, or the nearest page-tree node's that has it; a null
// handle when none has. Walks /Parent without recursion and stops at a loop.
QPDFObjectHandle inherited_page_attribute(QPDFObjectHandle page, const char* key);

} // namespace orvi
