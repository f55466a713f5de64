#pragma once
// Texts that state a fact of the system the island runs on. The Windows build shows them as
// written for Windows; the Linux build shows the same text without the claims its desktop does not
// bear out (README, "What it does not do on Linux").

namespace orvi::sys {

#ifdef _WIN32
inline constexpr const char* tray_label_autostart = "Khởi động cùng Windows";
inline constexpr const char* autostart_setting_label = "Khởi động Orvi cùng Windows";
inline constexpr const char* hiding_hint =
    "Đảo tự ẩn khi xem toàn màn hình / trình chiếu và không lọt vào ảnh chụp hay chia sẻ màn hình. "
    "Bấm icon Orvi ở khay hệ thống để ẩn/hiện.";
inline constexpr const char* lan_peers_hint =
    "Mở Orvi trên máy kia (cùng Wi-Fi/LAN). Lần đầu Windows hỏi tường lửa: chọn Mạng riêng (Private).";
inline constexpr const char* untrusted_signer_detail =
    "chứng thư không thuộc nhà cung cấp được Windows tin cậy (tự ký?)";
#else
// The island starts with the desktop session (XDG autostart), not with a Windows.
inline constexpr const char* tray_label_autostart = "Khởi động khi đăng nhập";
inline constexpr const char* autostart_setting_label = "Khởi động Orvi khi đăng nhập";
// X11 cannot keep a window out of screenshots or screen sharing.
inline constexpr const char* hiding_hint =
    "Đảo tự ẩn khi xem toàn màn hình / trình chiếu. Bấm icon Orvi ở khay hệ thống để ẩn/hiện.";
// No Windows firewall asks; a Linux firewall is the user's own setting.
inline constexpr const char* lan_peers_hint = "Mở Orvi trên máy kia (cùng Wi-Fi/LAN).";
// The chain is checked against the system's certificate store (OpenSSL's default paths).
inline constexpr const char* untrusted_signer_detail = "chứng thư không thuộc nhà cung cấp được tin cậy (tự ký?)";
#endif

} // namespace orvi::sys
