/*
 * Builds the shared LAN state and starts up to two detached threads on it, one accepting
 * connections and one for discovery; each runs only if its port could be bound, and the state is
 * returned either way.
 */
#include "net/lan_start.h"

#include "net/lan_discovery.h"
#include "net/lan_identity.h"
#include "sys/sockets.h"

#include <thread>
#include <utility>

namespace orvi {

Shared<LanState> lan_start_for_testing(RepaintHandle repaint, const LanStartOptions &options) {
    std::string device_name = lan_device_name();
    std::string device_id = make_device_id();
    LanState initial;
    initial.device_name = device_name;
    Shared<LanState> state(std::move(initial));

    const auto any = sys::IpAddress::v4(0, 0, 0, 0);
    if (auto listener = sys::TcpListener::bind({any, options.tcp_port}, 128)) {
        // Set before the accept thread starts. When the bind fails the flag stays false, and
        // discovery is still tried on its own port.
        state.lock()->listening = true;
        std::thread(lan_accept_loop_for_testing, std::move(*listener), std::as_const(state), repaint,
                    options.receive)
            .detach();
    }
    if (auto udp = sys::UdpSocket::bind({any, options.udp_port})) {
        (void)udp->set_broadcast(true);
        (void)udp->set_read_timeout(std::chrono::milliseconds(1000));
        std::thread(lan_discovery, device_id, device_name, std::move(*udp), std::as_const(state), repaint)
            .detach();
    }
    return state;
}

Shared<LanState> lan_start(RepaintHandle repaint) {
    return lan_start_for_testing(std::move(repaint), {});
}

} // namespace orvi
