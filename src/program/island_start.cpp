#include "program/island_start.h"

#include "app/app.h"
#include "app/island.h"
#include "app/island_fonts.h"
#include "app/island_update.h"
#include "app/tab.h"
#include "base/utf8.h"
#include "clipboard/clip_history.h"
#include "clipboard/clipboard_watcher.h"
#include "data/data_file.h"
#include "media/media_watcher.h"
#include "net/lan_start.h"
#include "pdfview/pdf_viewer.h"
#include "program/main_panel.h"
#include "sys/clipboard.h"
#include "sys/desktop.h"
#include "sys/environment.h"
#include "sys/single_instance.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "update/update_checker.h"

#include <imgui.h>

#include <cstdio>
#include <thread>
#include <utility>

namespace orvi {

namespace {

// An empty text counts as blank too, since the loop then finds nothing to reject.
bool blank_after_trim(std::string_view text) {
    for (char32_t c : decode_utf8(text))
        if (!is_white_space(c))
            return false;
    return true;
}

class IslandApp final : public ui::Application {
public:
    IslandApp(std::unique_ptr<App> app, AfterFirstFrame later) : m_app(std::move(app)), m_later(std::move(later)) {}
    void update(ui::Frame& frame) override {
        island_update(*m_app, frame);
        for (auto& start : std::exchange(m_later, {}))
            start();
    }
    std::array<float, 4> clear_color() const override { return transparent_clear_color(); }
    // As the tray's quit entry does before the window closes.
    void display_lost() override { save_data(m_app->data); }

private:
    std::unique_ptr<App> m_app;
    AfterFirstFrame m_later;
};

// With ORVI_TAB or ORVI_PDF the first frame already draws a panel or the viewer.
bool opens_at_start() {
    std::optional<std::string> tab = sys::env_text("ORVI_TAB");
    return sys::env_path("ORVI_PDF") || (tab && parse_tab(*tab));
}

ui::FontSizes first_font_sizes() {
    return opens_at_start() ? ui::all_font_sizes() : pill_font_sizes();
}

std::unique_ptr<ui::Application> make_island_app(ui::CreationContext& context, const ui::EarlyFonts* early) {
    AfterFirstFrame later;
    auto app = app_new(context.repaint, later, early);
    return std::make_unique<IslandApp>(std::move(app), std::move(later));
}

} // namespace

std::unique_ptr<App> app_new(RepaintHandle ctx, AfterFirstFrame& later, const ui::EarlyFonts* early) {
    auto app = std::make_unique<App>();
    app->ctx = ctx;
    app->panels = island_panels();
    auto repaint_cb = [ctx] { ctx.request_repaint(); };

    std::optional<std::string> tab = sys::env_text("ORVI_TAB");
    apply_start_tab(*app, tab ? std::optional<std::string_view>(*tab) : std::nullopt);

    // The resting pill draws four sizes; baking every other one first would keep its window off
    // the screen for as long again. An island that opens at once needs them all in its first frame.
    std::optional<ui::FontDefinitions> fonts;
    if (early)
        fonts = ui::install_early_fonts(*early);
    if (!fonts) {
        fonts = island_font_definitions();
        ui::install_fonts(*fonts, first_font_sizes());
    }
    if (!opens_at_start())
        later.push_back([fonts = std::move(*fonts)] { ui::bake_fonts_in_background(fonts, ui::all_font_sizes()); });
    apply_theme(ImGui::GetStyle());

    // The watchers start once the window is on screen: the clipboard's waits for GTK to come up, and
    // each of them opens its own connection to the display the first frame needs.
    App& island = *app;
    auto clips = make_channel<ClipEntry>();
    app->clip_rx = std::move(clips.receiver);
    later.push_back([&island, sender = std::move(clips.sender), ctx]() mutable {
        island.clipboard = start_clipboard_watcher(std::move(sender), ctx);
    });

    auto media = make_channel<MediaCommand>();
    app->media_tx = std::move(media.sender);
    later.push_back([receiver = std::move(media.receiver), now_playing = app->now_playing, ctx]() mutable {
        start_media_watcher(std::move(receiver), now_playing, ctx);
    });

    auto tray = make_channel<bool>();
    app->tray_rx = std::move(tray.receiver);
    later.push_back([sender = std::move(tray.sender), repaint_cb]() mutable {
        sys::start_tray_thread(std::move(sender), repaint_cb, small_icon_rgba());
    });

    later.push_back([fullscreen = app->fullscreen, repaint_cb] { sys::start_fullscreen_watcher(fullscreen, repaint_cb); });

    app->data = load_data();

    // The shortcut works from the moment the pill is seen: its thread starts before the first frame.
    sys::start_keyboard_hook_thread([wake = app->wake, ctx] {
        wake->store(true);
        ctx.request_repaint();
    });

    app->clips = restore_pins(app->data.pins);

    app->share_url_input = app->data.settings.share_url;
    app->share_token_input = app->data.settings.share_token;
    app->share_setup = blank_after_trim(app->share_url_input) || blank_after_trim(app->share_token_input);

    app->autostart = sys::autostart_enabled();

    app->lan = lan_start(ctx);

    // ORVI_PDF is taken as it stands, as a path, also when it is not valid UTF-8.
    if (std::optional<std::filesystem::path> pdf = sys::env_path("ORVI_PDF")) {
        std::optional<std::string> mode = sys::env_text("ORVI_PDF_MODE");
        app->pdf = open_pdf_view(*pdf, viewer_mode_from_env(mode ? mode->c_str() : nullptr), ctx);
    }
    later.push_back([update = app->update, ctx] { std::thread(update_checker, update, ctx).detach(); });
    return app;
}

std::unique_ptr<ui::Application> create_app(ui::CreationContext& context) {
    return make_island_app(context, nullptr);
}

int island_main() {
    // Before any thread: what the clipboard's toolkit reads from the environment is written now.
    sys::clipboard_prepare_process();
    // A second copy leaves at once, silently, without signalling the running one.
    if (!sys::claim_single_instance())
        return 0;
    // The fonts are found and the first frame's sizes baked while the window system and its
    // graphics context come up; one pixel per point is the common case, any other bakes again.
    auto early = ui::bake_fonts_early(island_font_definitions, first_font_sizes(), 1);
    auto result = ui::run_native(island_window_options(),
                                 [&early](ui::CreationContext& context) { return make_island_app(context, &early); });
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().c_str());
        return 1;
    }
    return 0;
}

} // namespace orvi
