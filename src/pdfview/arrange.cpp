/*
 * Edits the page order in place and works out the sizes the page list and thumbnail grid are laid
 * out with. A position past the end, or a move beyond either end of the order, changes nothing.
 */
#include "pdfview/arrange.h"

#include "pdfview/viewer_messages.h"

#include <algorithm>
#include <cmath>

namespace orvi {

void apply_arrange_op(std::vector<PageOrderEntry>& order, std::size_t position, ArrangeOp op) {
    if (position >= order.size())
        return;
    switch (op) {
    case arrange_move_back:
        if (position > 0)
            std::swap(order[position], order[position - 1]);
        break;
    case arrange_move_forward:
        if (position + 1 < order.size())
            std::swap(order[position], order[position + 1]);
        break;
    case arrange_rotate:
        order[position].rotation = (order[position].rotation + 90) % 360;
        break;
    case arrange_remove:
        if (order.size() > 1)
            order.erase(order.begin() + static_cast<std::ptrdiff_t>(position));
        break;
    default:
        break;
    }
}

void reverse_page_order(std::vector<PageOrderEntry>& order) {
    std::reverse(order.begin(), order.end());
}

void restore_page_order(PdfViewer& viewer) {
    viewer.page_order = identity_page_order(viewer.page_sizes.size());
}

std::size_t arranger_columns(float available_width) {
    // A width of 700 gives 680 / 184 = 3.69, so 3 columns. Below 204 the result is 0 or negative
    // and becomes 1 before any cast to an unsigned type.
    float columns = std::floor((available_width - 20) / 184);
    return columns >= 1 ? static_cast<std::size_t>(columns) : 1;
}

float page_list_width(float available_width) {
    return std::clamp(available_width - 40, 300.0f, 860.0f);
}

ThumbnailSize thumbnail_size(PageSize page, std::uint32_t rotation, float box_width, float box_height) {
    bool turned = rotation % 180 == 90;
    float across = turned ? page.height : page.width;
    float down = turned ? page.width : page.height;
    // The negated tests also catch NaN, and they keep zero out of the divisions below.
    if (!(across > 0) || !(down > 0))
        return {};
    float scale = std::min(box_width / across, box_height / down);
    // A 600 × 800 page turned by 90° in a 170 × 204 box gets scale min(170 / 800, 204 / 600) =
    // 0.2125, so 127.5 × 170 before turning.
    return {page.width * scale, page.height * scale};
}

} // namespace orvi
