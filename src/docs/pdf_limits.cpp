/*
 * Checks that a page tree is shallow, free of loops and limited in size before anything walks it
 * recursively. The walk is depth first with an explicit stack, one Level per open node, and a set
 * of the ids on the current path.
 */
#include "docs/pdf_limits.h"

#include <set>
#include <vector>

namespace orvi {

namespace {

constexpr const char* too_deep_reason = "cây trang lồng quá sâu";
constexpr const char* loop_reason = "cây trang có vòng lặp";
constexpr const char* too_many_reason = "cây trang quá lớn";

struct Level {
    QPDFObjectHandle kids;
    int next = 0;
    int count = 0;
    QPDFObjGen node;
};

} // namespace

std::expected<void, std::string> check_page_tree(QPDF& pdf) {
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    // Without a page tree there is nothing to walk, so this passes.
    if (!root.isDictionary())
        return {};
    std::vector<Level> path;
    std::multiset<QPDFObjGen> on_path;
    std::size_t visits = 0;
    auto enter = [&](QPDFObjectHandle node) -> std::expected<void, std::string> {
        // 1000 open levels are allowed and the next one is refused.
        if (path.size() >= max_page_tree_depth)
            return std::unexpected(std::string(too_deep_reason));
        QPDFObjGen og = node.getObjGen();
        // Only ancestors count as a loop. A node shared by two branches passes here, and the visit
        // limit bounds the repeats.
        if (node.isIndirect() && on_path.contains(og))
            return std::unexpected(std::string(loop_reason));
        QPDFObjectHandle kids = node.getKey("/Kids");
        int count = kids.isArray() ? kids.getArrayNItems() : 0;
        path.push_back({kids, 0, count, og});
        if (node.isIndirect())
            on_path.insert(og);
        return {};
    };
    if (auto entered = enter(root); !entered)
        return entered;
    while (!path.empty()) {
        Level& level = path.back();
        if (level.next >= level.count) {
            if (level.node.isIndirect())
                on_path.erase(on_path.find(level.node));
            path.pop_back();
            continue;
        }
        // The index advances before enter(), which may reallocate the stack and leave `level`
        // dangling, so `level` must not be used after that call.
        QPDFObjectHandle kid = level.kids.getArrayItem(level.next++);
        if (++visits > max_page_tree_visits)
            return std::unexpected(std::string(too_many_reason));
        if (kid.isDictionary() && kid.hasKey("/Kids")) {
            if (auto entered = enter(kid); !entered)
                return entered;
        }
    }
    return {};
}

} // namespace orvi
