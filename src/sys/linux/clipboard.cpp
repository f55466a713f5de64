// The clipboard on X11: GTK 3's CLIPBOARD selection, driven from one thread of its own that runs
// the GLib main loop. GTK is touched on that thread only; other threads hand it work with
// g_main_context_invoke and, for reads, wait for the answer with a time-out.

#include "sys/clipboard.h"

#include "sys/linux/clipboard_file_list.h"
#include "sys/linux/clipboard_image_size.h"
#include "sys/linux/file_uri.h"
#include "sys/linux/x_connection_loss.h"
#include "sys/service_thread.h"
#include "sys/thread_name.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace orvi::sys {

namespace {

// How long a read waits for the owner of the content before the kind counts as absent.
constexpr auto read_timeout = std::chrono::seconds(2);
// GTK's start takes tens of milliseconds; under sanitizers it can take seconds.
constexpr auto start_timeout = std::chrono::seconds(20);

// KDE's password-manager hint plays the role of Windows' exclusion format.
constexpr const char* exclusion_target = "x-kde-passwordManagerHint";
constexpr const char* uri_list_target = "text/uri-list";
constexpr const char* gnome_files_target = "x-special/gnome-copied-files";

// GTK can be initialised once per process, so the clipboard is one process-wide facility.
struct Facility {
    std::once_flag once;
    std::atomic<bool> up{false};
    std::promise<void> stopped; // set once the GTK thread has let go of its display
    std::atomic<std::uint64_t> changes{0};
    std::mutex change_mutex; // with `changed`: wakes the waiters of clipboard_wait_for_change
    std::condition_variable changed;
    GtkClipboard* clipboard = nullptr; // read and used on the GTK thread only
};

// Never destroyed: the watcher thread may still sleep on `changed` while the process exits, and a
// condition variable must not be destroyed under its waiters.
Facility& facility() {
    static Facility* instance = new Facility;
    return *instance;
}

// GTK's owner-change (XFixes' selection notify underneath) for every new owner, our own too.
void note_change() {
    auto& f = facility();
    {
        std::lock_guard lock(f.change_mutex);
        f.changes.fetch_add(1);
    }
    f.changed.notify_all();
}

void run_on_gtk_thread(std::function<void()> work) {
    auto* boxed = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// One answer from the GTK thread. Shared, so that an answer that comes after the waiter gave
// up still has somewhere to go.
template <typename T> struct Pending {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    std::optional<T> value;

    void finish(std::optional<T> v) {
        {
            std::lock_guard lock(mutex);
            value = std::move(v);
            done = true;
        }
        ready.notify_all();
    }
};

template <typename T> std::optional<T> wait_for_answer(const std::shared_ptr<Pending<T>>& pending) {
    std::unique_lock lock(pending->mutex);
    if (!pending->ready.wait_for(lock, read_timeout, [&] { return pending->done; }))
        return std::nullopt;
    return std::move(pending->value);
}

template <typename T> using PendingRef = std::shared_ptr<Pending<T>>;

// Takes back the reference handed to a GTK callback as its user data.
template <typename T> PendingRef<T> take_ref(gpointer data) {
    std::unique_ptr<PendingRef<T>> boxed(static_cast<PendingRef<T>*>(data));
    return *boxed;
}

std::optional<std::vector<std::string>> read_targets() {
    if (!facility().up)
        return std::nullopt;
    auto pending = std::make_shared<Pending<std::vector<std::string>>>();
    run_on_gtk_thread([pending] {
        gtk_clipboard_request_targets(
            facility().clipboard,
            [](GtkClipboard*, GdkAtom* atoms, gint count, gpointer data) {
                auto p = take_ref<std::vector<std::string>>(data);
                if (!atoms || count < 0)
                    return p->finish(std::nullopt);
                std::vector<std::string> names;
                for (gint i = 0; i < count; ++i) {
                    gchar* name = gdk_atom_name(atoms[i]);
                    if (name)
                        names.emplace_back(name);
                    g_free(name);
                }
                p->finish(std::move(names));
            },
            new PendingRef<std::vector<std::string>>(pending));
    });
    return wait_for_answer(pending);
}

std::optional<std::string> read_contents(const std::string& target) {
    if (!facility().up)
        return std::nullopt;
    auto pending = std::make_shared<Pending<std::string>>();
    run_on_gtk_thread([pending, target] {
        gtk_clipboard_request_contents(
            facility().clipboard, gdk_atom_intern(target.c_str(), FALSE),
            [](GtkClipboard*, GtkSelectionData* selection, gpointer data) {
                auto p = take_ref<std::string>(data);
                gint length = selection ? gtk_selection_data_get_length(selection) : -1;
                if (length < 0)
                    return p->finish(std::nullopt);
                const guchar* bytes = gtk_selection_data_get_data(selection);
                p->finish(std::string(reinterpret_cast<const char*>(bytes), bytes ? length : 0));
            },
            new PendingRef<std::string>(pending));
    });
    return wait_for_answer(pending);
}

bool has_target(const std::vector<std::string>& targets, std::string_view name) {
    return std::find(targets.begin(), targets.end(), name) != targets.end();
}

// Plain "text/plain" is ASCII by the book and GTK reads it as Latin-1, but the programs that
// offer nothing else write UTF-8: take it as such when it is valid UTF-8.
std::optional<std::string> read_utf8_plain_text() {
    auto targets = read_targets();
    if (!targets || !has_target(*targets, "text/plain"))
        return std::nullopt;
    for (const char* typed : {"UTF8_STRING", "text/plain;charset=utf-8", "COMPOUND_TEXT", "STRING", "TEXT"}) {
        if (has_target(*targets, typed))
            return std::nullopt; // GTK reads these by their own encodings
    }
    auto bytes = read_contents("text/plain");
    if (!bytes)
        return std::nullopt;
    if (auto nul = bytes->find('\0'); nul != std::string::npos)
        bytes->resize(nul);
    if (!g_utf8_validate(bytes->data(), static_cast<gssize>(bytes->size()), nullptr))
        return std::nullopt;
    return bytes;
}

struct PixbufRef {
    GdkPixbuf* pixbuf = nullptr;
    explicit PixbufRef(GdkPixbuf* p) : pixbuf(p) {}
    PixbufRef(const PixbufRef&) = delete;
    PixbufRef& operator=(const PixbufRef&) = delete;
    ~PixbufRef() {
        if (pixbuf)
            g_object_unref(pixbuf);
    }
};

struct LoaderRef {
    GdkPixbufLoader* loader = nullptr;
    explicit LoaderRef(GdkPixbufLoader* l) : loader(l) {}
    LoaderRef(const LoaderRef&) = delete;
    LoaderRef& operator=(const LoaderRef&) = delete;
    ~LoaderRef() {
        if (loader) {
            gdk_pixbuf_loader_close(loader, nullptr);
            g_object_unref(loader);
        }
    }
};

// Decodes with gdk-pixbuf on the calling thread: the loaders do not touch GTK.
std::optional<ClipboardImage> decode_image(const std::string& mime, const std::string& bytes,
                                           std::uint64_t max_pixels) {
    LoaderRef loader(gdk_pixbuf_loader_new_with_mime_type(mime.c_str(), nullptr));
    if (!loader.loader)
        return std::nullopt;
    if (!gdk_pixbuf_loader_write(loader.loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                 nullptr))
        return std::nullopt;
    if (!gdk_pixbuf_loader_close(loader.loader, nullptr))
        return std::nullopt;
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.loader);
    if (!decoded || gdk_pixbuf_get_bits_per_sample(decoded) != 8 ||
        gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB)
        return std::nullopt;
    PixbufRef rgba(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
    if (!rgba.pixbuf || gdk_pixbuf_get_n_channels(rgba.pixbuf) != 4)
        return std::nullopt;
    int width = gdk_pixbuf_get_width(rgba.pixbuf);
    int height = gdk_pixbuf_get_height(rgba.pixbuf);
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > max_pixels)
        return std::nullopt;
    ClipboardImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    std::size_t row = std::size_t(width) * 4;
    image.rgba.resize(row * std::size_t(height));
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba.pixbuf);
    int stride = gdk_pixbuf_get_rowstride(rgba.pixbuf);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.rgba.data() + row * std::size_t(y), pixels + std::ptrdiff_t(stride) * y, row);
    return image;
}

// Whether gdk-pixbuf has a loader for an image type.
bool can_load(const std::string& mime) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type(mime.c_str(), nullptr);
    if (!loader)
        return false;
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return true;
}

[[noreturn]] void stop_this_thread(Display*, void*) {
    while (true)
        std::this_thread::sleep_for(std::chrono::hours(24));
}

void run_gtk(std::shared_ptr<std::promise<bool>> ready) {
    name_this_thread("orvi-clipboard");
    gdk_set_allowed_backends("x11");
    // GTK would otherwise switch the whole process to the user's locale (decimal commas in
    // number formatting, for instance).
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) {
        ready->set_value(false);
        return;
    }
    // GDK's handler for a lost X server ends the process from this thread, in the middle of the
    // others' work. Instead this thread stops where it noticed the loss, and the island's own
    // loop, which loses its display in the same moment, ends the program in order.
    let_x_io_errors_return();
    XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(gdk_display_get_default()), stop_this_thread, nullptr);
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    g_signal_connect(clipboard, "owner-change",
                     G_CALLBACK(+[](GtkClipboard*, GdkEvent*, gpointer) { note_change(); }), nullptr);
    facility().clipboard = clipboard;
    // The first request builds GTK's hidden selection window and loads its theme, which can take
    // long enough to time a read out; pay for it once at start-up instead.
    gtk_clipboard_request_targets(
        clipboard, [](GtkClipboard*, GdkAtom*, gint, gpointer) {}, nullptr);
    ready->set_value(true);
    gtk_main();
    gdk_display_close(gdk_display_get_default());
    facility().stopped.set_value();
}

// The file list we offer: the same URIs in the two forms file managers read.
struct FileOffer {
    std::string uri_list;   // text/uri-list
    std::string gnome_list; // x-special/gnome-copied-files
};

} // namespace

bool clipboard_start() {
    clipboard_prepare_process();
    auto& f = facility();
    return detail::start_service_thread(f.once, f.up, start_timeout, run_gtk);
}

void clipboard_stop_for_testing() {
    auto& f = facility();
    if (!f.up.exchange(false))
        return;
    run_on_gtk_thread([] { gtk_main_quit(); });
    f.stopped.get_future().wait_for(start_timeout);
}

std::uint64_t clipboard_sequence_number() {
    return facility().changes.load();
}

// Changes are announced: the poll interval is not needed.
std::uint64_t clipboard_wait_for_change(std::uint64_t seen, std::chrono::milliseconds,
                                        std::chrono::milliseconds longest) {
    auto& f = facility();
    std::unique_lock lock(f.change_mutex);
    f.changed.wait_for(lock, longest, [&] { return f.changes.load() != seen; });
    return f.changes.load();
}

bool clipboard_has_exclusion_mark() {
    auto targets = read_targets();
    return targets && has_target(*targets, exclusion_target);
}

std::optional<std::vector<std::string>> clipboard_read_files() {
    auto targets = read_targets();
    if (!targets)
        return std::nullopt;
    for (const char* target : {uri_list_target, gnome_files_target}) {
        if (!has_target(*targets, target))
            continue;
        auto bytes = read_contents(target);
        if (!bytes)
            continue;
        auto paths =
            target == uri_list_target ? paths_from_uri_list(*bytes) : paths_from_gnome_copied_files(*bytes);
        if (!paths.empty())
            return paths;
    }
    return std::nullopt;
}

std::optional<std::string> clipboard_read_text() {
    if (!facility().up)
        return std::nullopt;
    if (auto plain = read_utf8_plain_text())
        return plain;
    auto pending = std::make_shared<Pending<std::string>>();
    run_on_gtk_thread([pending] {
        gtk_clipboard_request_text(
            facility().clipboard,
            [](GtkClipboard*, const gchar* text, gpointer data) {
                auto p = take_ref<std::string>(data);
                if (!text)
                    return p->finish(std::nullopt);
                p->finish(std::string(text));
            },
            new PendingRef<std::string>(pending));
    });
    auto text = wait_for_answer(pending);
    if (!text || !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr))
        return std::nullopt;
    return text;
}

std::optional<ClipboardImage> clipboard_read_image(std::uint64_t max_pixels) {
    auto targets = read_targets();
    if (!targets)
        return std::nullopt;
    std::string mime;
    if (has_target(*targets, "image/png")) {
        mime = "image/png";
    } else {
        for (const auto& target : *targets) {
            // Only types whose size the header tells: others could be of any size once decoded.
            if (is_sized_image_type(target) && can_load(target)) {
                mime = target;
                break;
            }
        }
    }
    if (mime.empty())
        return std::nullopt;
    auto bytes = read_contents(mime);
    if (!bytes)
        return std::nullopt;
    // Refused before decoding: the decoder would allocate whatever the header declares.
    auto pixels = image_pixel_count(mime, *bytes);
    if (!pixels || *pixels > max_pixels)
        return std::nullopt;
    return decode_image(mime, *bytes, max_pixels);
}

bool clipboard_write_text(const std::string& text) {
    if (!facility().up)
        return false;
    run_on_gtk_thread([text] {
        gtk_clipboard_set_text(facility().clipboard, text.data(), static_cast<gint>(text.size()));
    });
    return true;
}

bool clipboard_write_image(std::uint32_t width, std::uint32_t height,
                           std::shared_ptr<const std::vector<std::uint8_t>> rgba) {
    if (!facility().up || !rgba || width == 0 || height == 0 || width > (1u << 28) / 4 ||
        height > (1u << 30) || rgba->size() < std::uint64_t(width) * height * 4)
        return false;
    run_on_gtk_thread([width, height, rgba] {
        // The pixbuf borrows the shared pixels; its bytes hold a reference until GTK drops them.
        auto* keep = new std::shared_ptr<const std::vector<std::uint8_t>>(rgba);
        GBytes* bytes = g_bytes_new_with_free_func(
            rgba->data(), std::size_t(width) * height * 4,
            [](gpointer data) {
                delete static_cast<std::shared_ptr<const std::vector<std::uint8_t>>*>(data);
            },
            keep);
        PixbufRef pixbuf(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                   static_cast<int>(width), static_cast<int>(height),
                                                   static_cast<int>(width * 4)));
        g_bytes_unref(bytes);
        if (pixbuf.pixbuf)
            gtk_clipboard_set_image(facility().clipboard, pixbuf.pixbuf);
    });
    return true;
}

bool clipboard_write_files(const std::vector<std::string>& paths) {
    if (!facility().up || paths.empty())
        return false;
    auto offer = std::make_unique<FileOffer>();
    offer->gnome_list = "copy";
    for (const auto& path : paths) {
        auto uri = linux_desktop::file_uri_from_path(path);
        if (!uri)
            return false;
        offer->uri_list += *uri + "\r\n";
        offer->gnome_list += "\n" + *uri;
    }
    run_on_gtk_thread([offer = std::shared_ptr<FileOffer>(std::move(offer))] {
        static const GtkTargetEntry targets[] = {
            {const_cast<gchar*>(uri_list_target), 0, 0},
            {const_cast<gchar*>(gnome_files_target), 0, 1},
        };
        auto* owned = new FileOffer(*offer);
        gboolean taken = gtk_clipboard_set_with_data(
            facility().clipboard, targets, G_N_ELEMENTS(targets),
            [](GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
                const auto* o = static_cast<const FileOffer*>(data);
                const std::string& text = info == 0 ? o->uri_list : o->gnome_list;
                gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                                       reinterpret_cast<const guchar*>(text.data()),
                                       static_cast<gint>(text.size()));
            },
            [](GtkClipboard*, gpointer data) { delete static_cast<FileOffer*>(data); }, owned);
        if (!taken)
            delete owned;
    });
    return true;
}

} // namespace orvi::sys
