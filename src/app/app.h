#pragma once
// The App: the one application object, built once at start-up and updated every frame.
// Panels read and write its fields; background threads reach it only through the channels,
// shared states and flags made when it is built.

#include "app/notice.h"
#include "app/spring.h"
#include "app/tab.h"
#include "base/channel.h"
#include "base/repaint.h"
#include "base/shared.h"
#include "clipboard/clip_entry.h"
#include "data/data.h"
#include "docs/doc_job.h"
#include "media/now_playing.h"
#include "net/lan_state.h"
#include "pdfview/pdf_viewer.h"
#include "share/share_state.h"
#include "sys/window.h"
#include "ui/frame.h"
#include "update/update_status.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvi {

// The window region last given to the window, in pixels.
struct WindowRegion {
    std::int32_t left = -1, top = -1, right = -1, bottom = -1;
    bool operator==(const WindowRegion&) const = default;
};

using AtomicFlag = std::shared_ptr<std::atomic<bool>>;

struct App;

// What the modules above the App add to its frame: the current tab's blocks, and which dropped
// files the tools tab takes as documents. The program's start-up fills both in; an App without
// them draws an empty panel and takes no documents.
struct IslandPanels {
    void (*main_panel)(App &app, const std::optional<NowPlaying> &now_playing, double t) = nullptr;
    bool (*is_document)(const std::filesystem::path &path) = nullptr;
    // The PDF viewer's step of the frame: its messages, its own window, its repaints.
    void (*pdf_viewer)(App &app, ui::Frame &frame) = nullptr;
    // Starts the installer of a ready update; false when it could not be started.
    bool (*start_update)(App &app) = nullptr;
};

struct App {
    // Island window and frame.
    std::optional<sys::NativeWindow> hwnd; // the native window, once the first frame found it
    RepaintHandle ctx;              // repaint requests; cloned into worker threads
    Tab tab = 0;
    bool expanded = false;
    bool pinned = false;
    bool hidden = false;
    bool dot = false;
    bool dot_applied = false;
    bool offer_open = false;
    std::optional<double> hover_since;
    std::optional<double> leave_since;
    double keep_open_until = 0;
    double last_activity = 0;
    double last_topmost = 0;
    WindowRegion region;
    sys::RoundedOutline region_outline; // the pill outline given with `region`
    Spring pill_w{196, 0};
    Spring pill_h{36, 0};
    std::optional<Notice> notice;
    std::optional<std::string> update_noticed;
    Receiver<bool> tray_rx;
    AtomicFlag fullscreen = std::make_shared<std::atomic<bool>>(false);
    AtomicFlag wake = std::make_shared<std::atomic<bool>>(false);
    IslandPanels panels;

    // Saved data.
    Data data;

    // Clipboard history.
    std::vector<ClipEntry> clips; // newest first
    Receiver<ClipEntry> clip_rx;
    std::map<std::uint64_t, std::uintptr_t> clip_textures; // item id → GUI texture
    bool pinned_only = false;
    bool clipboard = false; // the system clipboard could be opened
    std::uint64_t next_text_id = (1ull << 62) - 1;

    // Now tab and media.
    Shared<std::optional<NowPlaying>> now_playing;
    Sender<MediaCommand> media_tx;

    // Notes and bookmarks.
    std::string note_input;
    std::string bookmark_input;

    // Self-update and settings.
    Shared<UpdateShared> update;
    bool autostart = false;

    // Documents and PDF.
    std::vector<std::filesystem::path> doc_inputs;
    Shared<DocJobList> doc_jobs;
    std::unique_ptr<PdfViewer> pdf; // none when no viewer is open

    // LAN send.
    Shared<LanState> lan;
    std::vector<std::filesystem::path> send_files;
    std::string send_text;

    // Cloud share.
    Shared<ShareState> share;
    std::string share_url_input;
    std::string share_token_input;
    std::string share_receive_input;
    bool share_setup = false;
};

} // namespace orvi
