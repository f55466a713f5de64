#include "sys/fake/window.h"

namespace orvi::sys {

namespace fake {
WindowLog& window_log() {
    static WindowLog log;
    return log;
}
} // namespace fake

using fake::window_log;

void window_add_tool_style(NativeWindow w) {
    window_log().calls.push_back({"tool_style", w, {}});
    window_log().tool_style = true;
}
bool window_has_tool_style(NativeWindow) {
    return window_log().tool_style;
}
void window_place(NativeWindow w, int x, int y, int width, int height) {
    window_log().calls.push_back({"place", w, {x, y, width, height}});
}
void window_reassert_topmost(NativeWindow w) {
    window_log().calls.push_back({"topmost", w, {}});
}
void window_set_region(NativeWindow w, int left, int top, int right, int bottom, RoundedOutline shown) {
    window_log().calls.push_back({"region", w, {left, top, right, bottom}});
    window_log().visible = fake::ShapeRect{};
    if (right > left && bottom > top)
        window_log().visible = std::array<int, 4>{left, top, right, bottom};
    window_log().shown = shown;
}
void window_set_mouse_passthrough(NativeWindow w, bool through) {
    window_log().calls.push_back({"passthrough", w, {through ? 1 : 0}});
    window_log().passthrough = through;
}
void window_watch_display_loss(NativeWindow, std::atomic<bool>&) {}
void window_exclude_from_capture(NativeWindow w) {
    window_log().calls.push_back({"exclude_capture", w, {}});
}
FileDragWatch::FileDragWatch(NativeWindow) {}
FileDragWatch::~FileDragWatch() = default;
bool window_files_dragged_over(NativeWindow) {
    return window_log().files_dragged;
}

} // namespace orvi::sys
