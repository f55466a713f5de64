/*
 * Checks the rules that turn a media session into the shown value, using plain values with no bus
 * or player. A session's app id is shortened to a name, its texts are composed, and the result is
 * stored in a shared slot that reports whether it changed.
 */
#include "media/media_watcher.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

// The cut at the last backslash comes first, then each trailing ".exe" goes:
// "C:\Windows\vlc.exe.exe" gives "vlc.exe.exe", then "vlc". The result may be empty.
TEST(MediaAppName, TrimsPathAndTrailingExe) {
    const std::pair<std::string_view, std::string_view> table[] = {
        {"C:\\Program Files\\Spotify\\Spotify.exe", "Spotify"},
        {"C:\\Windows\\vlc.exe.exe", "vlc"},
        {"SpotifyAB.SpotifyMusic_zpdnekdrzrea0!Spotify", "SpotifyAB.SpotifyMusic_zpdnekdrzrea0!Spotify"},
        {"Microsoft.ZuneMusic_8wekyb3d8bbwe!Microsoft.ZuneMusic",
         "Microsoft.ZuneMusic_8wekyb3d8bbwe!Microsoft.ZuneMusic"},
        {"C:\\Apps\\PLAYER.EXE", "PLAYER.EXE"}, // exact case only
        {"chrome.exe", "chrome"},
        {"C:\\Apps\\", ""},
        {".exe", ""},
        {"my.exe.player", "my.exe.player"}, // only trailing ones
        {"Firefox", "Firefox"},             // an MPRIS identity passes unchanged
        {"", ""},
    };
    // Streaming the id names the failing row, and EXPECT lets the remaining rows run.
    for (const auto &[id, name] : table)
        EXPECT_EQ(media_app_name(id), name) << id;
}

TEST(MediaWatcherRules, EmptyTitleOrNoSessionGivesNone) {
    EXPECT_EQ(now_playing_from_session(std::nullopt), std::nullopt);
    // An empty title hides the session even while it is playing.
    EXPECT_EQ(now_playing_from_session(sys::MediaSessionState{"", "Artist", "Spotify.exe", true}),
              std::nullopt);

    // An empty artist, unlike an empty title, still gives a value.
    auto np = now_playing_from_session(sys::MediaSessionState{"Title", "", "C:\\x\\Spotify.exe", true});
    ASSERT_TRUE(np);
    EXPECT_EQ(*np, (NowPlaying{"Title", "", "Spotify", true}));
}

TEST(MediaWatcherRules, PlayerTextsAreComposed) {
    // "ễ" as e + circumflex + tilde, as some players send it.
    auto np = now_playing_from_session(sys::MediaSessionState{"e\u0302\u0303", "a\u0300", "o\u031B", false});
    // Stops here on an empty result, which the dereferences below must not touch.
    ASSERT_TRUE(np);
    EXPECT_EQ(np->title, "ễ");
    EXPECT_EQ(np->artist, "à");
    EXPECT_EQ(np->app, "ơ");
}

TEST(MediaWatcherRules, StoreReportsOnlyChanges) {
    Shared<std::optional<NowPlaying>> shared;
    EXPECT_FALSE(store_now_playing(shared, std::nullopt)); // both absent
    NowPlaying a{"Title", "Artist", "App", true};
    EXPECT_TRUE(store_now_playing(shared, a));
    EXPECT_FALSE(store_now_playing(shared, a));
    auto paused = a;
    // The playing flag alone differs, and that already counts as a change.
    paused.playing = false;
    EXPECT_TRUE(store_now_playing(shared, paused));
    EXPECT_EQ(shared.snapshot(), paused);
    auto other_app = paused;
    other_app.app = "Other";
    EXPECT_TRUE(store_now_playing(shared, other_app));
    // Going from a value to none is a change too, unlike none to none above.
    EXPECT_TRUE(store_now_playing(shared, std::nullopt));
    EXPECT_EQ(shared.snapshot(), std::nullopt);
}

} // namespace
} // namespace orvi
