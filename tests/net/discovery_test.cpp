/*
 * Checks how machines announce themselves on the network and how the peers heard are parsed,
 * sorted and aged out, then how this machine's own name and id are formed. The text format is
 * tested in both directions: announcement_text() writes four fields parted by bars, and
 * parse_announcement() reads them back, given the own id so that it can ignore its own voice. No
 * sockets are opened; times and names are passed in as values.
 */
#include "net/lan_discovery.h"

#include "net/lan_identity.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(Discovery, PortFieldParsesStrictly) {
    struct Case {
        const char *text;
        std::optional<std::uint16_t> port;
    };
    // The whole text must be a number: one leading plus is allowed, blanks on either side are not.
    // 65535 is the last value that fits, and the twenty nines exceed even 64 bits, so overflow
    // must be refused and not wrapped.
    for (const Case &c : {Case{"47821", 47821}, Case{"+8080", 8080}, Case{"0", 0}, Case{"65535", 65535},
                          Case{"65536", std::nullopt}, Case{"70000", std::nullopt},
                          Case{"8080 ", std::nullopt}, Case{" 8080", std::nullopt}, Case{"-1", std::nullopt},
                          Case{"", std::nullopt}, Case{"+", std::nullopt}, Case{"++1", std::nullopt},
                          Case{"abc", std::nullopt}, Case{"99999999999999999999", std::nullopt}})
        EXPECT_EQ(parse_port(c.text), c.port) << c.text;
}

TEST(Discovery, AnnouncementsOfOtherMachinesAreRead) {
    EXPECT_EQ(announcement_text("1f", "Máy An"), "ORVI2|1f|Máy An|47821");
    auto heard = parse_announcement("ORVI2|abc|Máy Bình|+8080", "own");
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->device_id, "abc");
    EXPECT_EQ(heard->device_name, "Máy Bình");
    EXPECT_EQ(heard->port, 8080);
    // A port that cannot be read does not lose the peer; 47821 takes its place.
    EXPECT_EQ(parse_announcement("ORVI2|abc||x", "own")->port, 47821);
    EXPECT_EQ(parse_announcement("ORVI2|abc||1", "own")->device_name, "");

    // Refused are too few or too many fields, another tag or its lower-case form, and the own id.
    // "|||" has the right four fields, but its tag is empty.
    for (const char *ignored : {"ORVI2|abc|A", "ORVI2|abc|A|1|2", "ORVI1|abc|A|47821", "orvi2|abc|A|47821",
                                "ORVI2|own|A|47821", "", "|||"})
        EXPECT_FALSE(parse_announcement(ignored, "own")) << ignored;
}

TEST(Discovery, NamesAreCutToFortyCharactersAndDecodedLeniently) {
    std::string long_name;
    for (int i = 0; i < 45; ++i)
        long_name += "ệ";
    auto heard = parse_announcement("ORVI2|x|" + long_name + "|1", "own");
    ASSERT_TRUE(heard);
    // The expected length is 40 times the letter's byte count, so a cut made at 40 bytes would
    // fail.
    EXPECT_EQ(heard->device_name, long_name.substr(0, 40 * std::string("ệ").size()));
    // The byte 0xff cannot occur in UTF-8; it becomes U+FFFD, written here as its three bytes, and
    // the letters around it stay.
    EXPECT_EQ(parse_announcement("ORVI2|x|A\xffZ|1", "own")->device_name, "A\xEF\xBF\xBDZ");
}

TEST(Discovery, PeersSortByNameBytesAndStayStable) {
    std::vector<PeerEntry> peers;
    for (auto [id, name] : std::vector<std::pair<const char *, const char *>>{
             {"1", "an"}, {"2", "Ânh"}, {"3", "Anh"}, {"4", "An"}, {"5", "Anh"}})
        peers.push_back(PeerEntry{id, Peer{name, {}, 47821, {}}});
    sort_peers_by_name(peers);
    std::vector<std::string> order;
    for (const auto &p : peers)
        order.push_back(p.peer.device_name + "#" + p.device_id);
    // Byte order puts "A" (0x41) before "a" (0x61), and "Â" last because its first byte is above
    // ASCII. The two "Anh" keep their input order, 3 before 5.
    EXPECT_EQ(order, (std::vector<std::string>{"An#4", "Anh#3", "Anh#5", "an#1", "Ânh#2"}));
}

TEST(Discovery, ShownPeersAreThoseHeardWithinTwelveSeconds) {
    LanState state;
    auto now = std::chrono::steady_clock::now();
    // Exactly 12 seconds is already too old, while 11.9 still counts. Both ages are taken from one
    // `now`, so the edge does not depend on the speed of the test.
    state.peers["old"] = Peer{"Cũ", now - std::chrono::seconds(12), 47821, {}};
    state.peers["new"] = Peer{"Mới", now - std::chrono::milliseconds(11900), 47821, {}};
    auto shown = peers_shown(state, now);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].device_id, "new");
}

TEST(Identity, DeviceNameFallsBackFromComputerNameToHostName) {
    EXPECT_EQ(device_name_from("BAN-LAM-VIEC", std::string("host")), "BAN-LAM-VIEC");
    // An empty computer name is accepted as it is; just a null or invalid UTF-8 one falls through
    // to the host name. An empty host name, by contrast, counts as missing and gives "PC".
    EXPECT_EQ(device_name_from("", std::string("host")), "");
    EXPECT_EQ(device_name_from(nullptr, std::string("host")), "host");
    EXPECT_EQ(device_name_from("bad\xff", std::string("host")), "host");
    EXPECT_EQ(device_name_from(nullptr, std::nullopt), "PC");
    EXPECT_EQ(device_name_from(nullptr, std::string("")), "PC");
}

TEST(Identity, DeviceIdIsLowerHexWithoutLeadingZeros) {
    std::string a = make_device_id();
    std::string b = make_device_id();
    // Sixteen hex digits hold 64 bits. Leading zeros are left out, so the length may vary.
    for (const auto &id : {a, b})
        EXPECT_TRUE(!id.empty() && id.size() <= 16 && id[0] != '0' &&
                    id.find_first_not_of("0123456789abcdef") == std::string::npos)
            << id;
    EXPECT_NE(a, b);
}

} // namespace
} // namespace orvi
