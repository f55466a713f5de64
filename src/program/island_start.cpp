#include "program/island_start.h"

#include "app/app.h"
#include "app/island.h"
#include "app/island_fonts.h"
#include "app/island_update.h"
#include "base/utf8.h"
#include "clipboard/clip_history.h"
#include "clipboard/clipboard_watcher.h"
#include "data/data_file.h"
#include "media/media_watcher.h"
#include "net/lan_start.h"
#include "pdfview/pdf_viewer.h"
#include "program/main_panel.h"
#include "sys/desktop.h"
#include "sys/environment.h"
#include "sys/single_instance.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "update/update_checker.h"

#include <imgui.h>

#include <cstdio>
#include <thread>

namespace orvi {

namespace {

bool blank_after_trim(std::string_view text) {
    for (char32_t c : decode_utf8(text))
        if (!is_white_space(c))
            return false;
    return true;
}

class IslandApp final : public ui::Application {
public:
    explicit IslandApp(std::unique_ptr<App> app) : m_app(std::move(app)) {}
    void update(ui::Frame& frame) override { island_update(*m_app, frame); }
    std::array<float, 4> clear_color() const override { return transparent_clear_color(); }
    // As the tray's quit entry does before the window closes.
    void display_lost() override { save_data(m_app->data); }

private:
    std::unique_ptr<App> m_app;
};

} // namespace

std::unique_ptr<App> app_new(RepaintHandle ctx) {
    auto app = std::make_unique<App>();
    app->ctx = ctx;
    app->panels = island_panels();
    auto repaint_cb = [ctx] { ctx.request_repaint(); };

    install_island_fonts();
    apply_theme(ImGui::GetStyle());

    auto clips = make_channel<ClipEntry>();
    app->clipboard = start_clipboard_watcher(std::move(clips.sender), ctx);
    app->clip_rx = std::move(clips.receiver);

    auto media = make_channel<MediaCommand>();
    start_media_watcher(std::move(media.receiver), app->now_playing, ctx);
    app->media_tx = std::move(media.sender);

    auto tray = make_channel<bool>();
    sys::start_tray_thread(std::move(tray.sender), repaint_cb, small_icon_rgba());
    app->tray_rx = std::move(tray.receiver);

    sys::start_fullscreen_watcher(app->fullscreen, repaint_cb);

    app->data = load_data();

    sys::start_keyboard_hook_thread([wake = app->wake, ctx] {
        wake->store(true);
        ctx.request_repaint();
    });

    app->clips = restore_pins(app->data.pins);

    app->share_url_input = app->data.settings.share_url;
    app->share_token_input = app->data.settings.share_token;
    app->share_setup = blank_after_trim(app->share_url_input) || blank_after_trim(app->share_token_input);

    std::optional<std::string> tab = sys::env_text("ORVI_TAB");
    apply_start_tab(*app, tab ? std::optional<std::string_view>(*tab) : std::nullopt);

    app->autostart = sys::autostart_enabled();

    app->lan = lan_start(ctx);

    // ORVI_PDF is taken as it stands, as a path, also when it is not valid UTF-8.
    if (std::optional<std::filesystem::path> pdf = sys::env_path("ORVI_PDF")) {
        std::optional<std::string> mode = sys::env_text("ORVI_PDF_MODE");
        app->pdf = open_pdf_view(*pdf, viewer_mode_from_env(mode ? mode->c_str() : nullptr), ctx);
    }
    std::thread(update_checker, app->update, ctx).detach();
    return app;
}

std::unique_ptr<ui::Application> create_app(ui::CreationContext& context) {
    return std::make_unique<IslandApp>(app_new(context.repaint));
}

int island_main() {
    // A second copy leaves at once, silently, without signalling the running one.
    if (!sys::claim_single_instance())
        return 0;
    auto result = ui::run_native(island_window_options(), create_app);
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().c_str());
        return 1;
    }
    return 0;
}

} // namespace orvi
