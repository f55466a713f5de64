#include "sys/platform_texts.h"

#include <gtest/gtest.h>

#include <string_view>

namespace orvi::sys {
namespace {

// What the Linux desktop cannot bear out is not said on it: no start with Windows, no keeping out
// of screenshots, no Windows firewall, no Windows certificate store.
TEST(PlatformTexts, LinuxTextsMakeNoWindowsClaims) {
    for (std::string_view text :
         {tray_label_autostart, autostart_setting_label, hiding_hint, lan_peers_hint, untrusted_signer_detail}) {
        EXPECT_EQ(text.find("Windows"), std::string_view::npos) << text;
        EXPECT_EQ(text.find("ảnh chụp"), std::string_view::npos) << text;
        EXPECT_EQ(text.find("tường lửa"), std::string_view::npos) << text;
    }
    EXPECT_EQ(std::string_view(hiding_hint),
              "Đảo tự ẩn khi xem toàn màn hình / trình chiếu. Bấm icon Orvi ở khay hệ thống để ẩn/hiện.");
    EXPECT_EQ(std::string_view(lan_peers_hint), "Mở Orvi trên máy kia (cùng Wi-Fi/LAN).");
}

} // namespace
} // namespace orvi::sys
