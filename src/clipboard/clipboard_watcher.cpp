#include "clipboard/clipboard_watcher.h"

#include "base/utf8.h"
#include "clipboard/clip_history.h"
#include "sys/clipboard.h"
#include "sys/thread_name.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace orvi {

namespace {

// A change is seen this soon at the latest where the clipboard has to be asked; where it announces
// its changes the watcher sleeps until one comes (checking anyway once a minute).
constexpr auto poll_interval = std::chrono::milliseconds(400);
constexpr auto longest_sleep = std::chrono::minutes(1);
// Time for the writing program to finish offering all its formats.
constexpr auto settle_time = std::chrono::milliseconds(60);

void clipboard_watcher(Sender<ClipEntry> items, RepaintHandle repaint, std::uint64_t seen) {
    sys::name_this_thread("orvi-clip-watch");
    std::uint64_t next_id = 1;
    while (true) {
        std::uint64_t number = sys::clipboard_wait_for_change(seen, poll_interval, longest_sleep);
        if (number == seen)
            continue;
        std::this_thread::sleep_for(settle_time);
        // Changes during the settle time are answered by the read below: the content is read
        // once for a burst of owner changes (a program that takes the clipboard twice).
        seen = std::max(number, sys::clipboard_sequence_number());
        // Content marked by its writer (password managers) never enters the history.
        if (sys::clipboard_has_exclusion_mark())
            continue;
        auto content = read_clipboard_content();
        if (!content)
            continue;
        ClipEntry entry;
        entry.hash = clip_content_hash(*content);
        entry.content = std::move(*content);
        entry.time = std::chrono::steady_clock::now();
        entry.id = next_id++;
        if (!items.send(std::move(entry)))
            return; // the App is gone
        repaint.request_repaint();
    }
}

} // namespace

bool is_blank_text(std::string_view text) {
    for (char32_t c : decode_utf8(text)) {
        if (!is_white_space(c))
            return false;
    }
    return true;
}

std::optional<ClipContent> read_clipboard_content() {
    if (auto paths = sys::clipboard_read_files(); paths && !paths->empty())
        return ClipFiles{std::move(*paths)};
    if (auto text = sys::clipboard_read_text()) {
        if (auto nul = text->find('\0'); nul != std::string::npos)
            text->resize(nul);
        // A blank text drops the change, even when an image is there too.
        if (is_blank_text(*text))
            return std::nullopt;
        return std::move(*text);
    }
    if (auto image = sys::clipboard_read_image(max_clip_image_pixels)) {
        if (std::uint64_t(image->width) * image->height > max_clip_image_pixels)
            return std::nullopt;
        return ClipImage{image->width, image->height,
                         std::make_shared<const std::vector<std::uint8_t>>(std::move(image->rgba))};
    }
    return std::nullopt;
}

bool start_clipboard_watcher(Sender<ClipEntry> items, RepaintHandle repaint) {
    if (!sys::clipboard_start())
        return false;
    // What is on the clipboard when the watcher starts is not taken.
    std::uint64_t seen = sys::clipboard_sequence_number();
    std::thread(clipboard_watcher, std::move(items), std::move(repaint), seen).detach();
    return true;
}

} // namespace orvi
