#pragma once
// The "Clipboard" tab.

namespace orvi {

struct App;

// The filter row with its toolbar: "Tất cả", "Đã ghim", and at the right "Chỉ lưu trong bộ nhớ"
// with "Xoá chưa ghim".
void clip_filter(App& app);
// The rows (or the empty hint); creates thumbnails and performs the row actions. The caller puts
// the 4 points of space between the filter row and the list.
void clip_list(App& app, double t);

} // namespace orvi
