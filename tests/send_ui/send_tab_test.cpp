#include "program/panel_fixture.h"

#include "send_ui/send_rules.h"
#include "share/share_state.h"
#include "ui/frames.h"
#include "ui/widgets.h"

#include <imgui_internal.h>

#include <fstream>

namespace orvi {
namespace {

namespace fs = std::filesystem;

// The "Gửi" tab drawn through the main panel, with peers put straight into the LAN state. The
// peers' address is a closed loopback port, so a send that starts fails at once without a network.
class SendTab : public PanelTest {
protected:
    SendTab() : PanelTest(ImVec2(560, 900)) {}

    // Stamps the peer as heard just now, which starts its 12 seconds on the tab; an id already in
    // the map is overwritten.
    void add_peer(const std::string& id, const std::string& name) {
        auto state = app.lan.lock();
        state->peers[id] = Peer{name, std::chrono::steady_clock::now(), 1, sys::IpAddress::v4(127, 0, 0, 1)};
    }
    // Peers unheard for 12 s leave the tab; a slow search over the panel must not outlast them.
    void keep_peers_fresh() {
        auto state = app.lan.lock();
        for (auto& [id, peer] : state->peers)
            peer.last_seen = std::chrono::steady_clock::now();
    }
    static ImGuiID tile(const std::string& id) {
        return HeadlessImGui::id_in_window("peer_tile", int(tab_send), id.c_str());
    }
    static ImGuiID offer_button(std::uint64_t id, const char* label) {
        return HeadlessImGui::id_in_window(label, int(tab_send), int(id));
    }
    // The outline is recognised by its colour alone, so a count of zero holds only while nothing
    // else on the tab is drawn in exactly this accent colour.
    static int accent_outline_vertices() {
        return vertices(ImGui::ColorConvertFloat4ToU32(ui::straight_color(ui::accent)));
    }
    std::size_t rows() { return app.lan.lock()->transfers.size(); }
};

TEST_F(SendTab, BlankTextLeavesTheTilesInertWithoutAnOutline) {
    add_peer("p1", "laptop");
    app.send_text = "  \t\n ";
    show(tab_send);
    ImVec2 at = locate(tile("p1"));
    gui.move_mouse(at);
    // Hovering gets two frames to show up, since a zero count taken too early would prove nothing.
    frame();
    frame();
    EXPECT_EQ(accent_outline_vertices(), 0);
    click(at);
    EXPECT_EQ(app.send_text, "  \t\n ");
    EXPECT_EQ(rows(), 0u);

    // With something typed the same tile is outlined while the pointer is over it.
    app.send_text = "chào";
    gui.move_mouse(at);
    frame();
    frame();
    EXPECT_GT(accent_outline_vertices(), 0);
    gui.move_mouse(ImVec2(-100, -100));
    frame();
    EXPECT_EQ(accent_outline_vertices(), 0);
}

TEST_F(SendTab, WithFilesAndTextStagedAClickSendsTheFilesOnly) {
    fs::path file = home / "ảnh.jpg";
    // The temporary stream is closed at the end of this statement, so all 10 bytes are on disk
    // before the file is staged; the row's total of 10 depends on it.
    std::ofstream(file) << "0123456789";
    add_peer("p1", "laptop");
    app.send_files = {file};
    app.send_text = "để sau";
    show(tab_send);
    click(locate(tile("p1")));
    EXPECT_TRUE(app.send_files.empty());
    EXPECT_EQ(app.send_text, "để sau");
    // The guard lives to the end of the test and keeps the reference to the row valid while it is
    // checked.
    auto state = app.lan.lock();
    ASSERT_EQ(state->transfers.size(), 1u);
    const Transfer& row = state->transfers.front();
    EXPECT_EQ(row.label, "ảnh.jpg");
    EXPECT_EQ(row.peer, "laptop");
    EXPECT_EQ(row.total, 10u);
    EXPECT_TRUE(row.outgoing);
    EXPECT_EQ(row.transfer_id, 1u);
}

// Text with blanks around it counts as something to send, and the field is emptied including those
// blanks. Unlike a file, it leaves no entry in the transfers.
TEST_F(SendTab, ATextClickTakesTheWholeTextAndMakesNoRow) {
    add_peer("p1", "laptop");
    app.send_text = "  một đoạn chữ  ";
    show(tab_send);
    click(locate(tile("p1")));
    EXPECT_TRUE(app.send_text.empty());
    EXPECT_EQ(rows(), 0u);
}

// A folder without files yields nothing to transfer, yet the click still clears the staged list.
TEST_F(SendTab, AnOnlyEmptyFolderIsUnstagedAndNothingIsSent) {
    fs::create_directories(home / "trống");
    add_peer("p1", "laptop");
    app.send_files = {home / "trống"};
    show(tab_send);
    click(locate(tile("p1")));
    EXPECT_TRUE(app.send_files.empty());
    EXPECT_EQ(rows(), 0u);
}

TEST_F(SendTab, SevenPeersMakeRowsOfThreeThreeAndOneOfOneWidth) {
    for (int i = 0; i < 7; ++i)
        add_peer("p" + std::to_string(i), std::string(1, char('a' + i)));
    show(tab_send);
    std::vector<ImVec2> at;
    for (int i = 0; i < 7; ++i) {
        // Each search for a tile may draw many frames, so the time stamps are renewed before every
        // one of the seven.
        keep_peers_fresh();
        at.push_back(locate(tile("p" + std::to_string(i)), 6));
    }
    // Sorted by name: a b c / d e f / g.
    EXPECT_NEAR(at[0].y, at[2].y, 3);
    EXPECT_NEAR(at[3].y, at[5].y, 3);
    EXPECT_GT(at[3].y, at[0].y + 30);
    EXPECT_GT(at[6].y, at[3].y + 30);
    EXPECT_NEAR(at[6].x, at[0].x, 3);
    EXPECT_NEAR(at[3].x, at[0].x, 3);
    // One step is a tile and its gap: (560 - 16 - 2 * 8) / 3 = 176 points for the tile, plus 8,
    // gives 184.
    float step = at[1].x - at[0].x;
    EXPECT_NEAR(at[2].x - at[1].x, step, 3);
    // Three tile widths and two 8-point gaps fill the width less 16.
    EXPECT_NEAR(step, peer_tile_width(560) + 8, 6);
}

// The test keeps the receiving end of each channel and moves the sending end into the offer, so
// the answer can be read without a real sender.
TEST_F(SendTab, OfferButtonsAnswerTheOfferAndTheCardGoes) {
    auto accept = make_channel<bool>();
    auto refuse = make_channel<bool>();
    {
        auto state = app.lan.lock();
        state->offers.push_back(IncomingOffer{std::move(accept.sender), "bạn", "Ảnh hè", "123 456", 3, 2048});
        state->offers.push_back(IncomingOffer{std::move(refuse.sender), "bạn", "Nhạc", "654 321", 4, 10});
    }
    show(tab_send);
    // The second offer is answered first, which shows that a button acts on the offer with its id
    // and not on the first in the list.
    click(locate(offer_button(4, "Từ chối")));
    EXPECT_EQ(refuse.receiver.try_recv().value, std::optional<bool>(false));
    EXPECT_EQ(app.lan.lock()->offers.size(), 1u);
    EXPECT_FALSE(drawn(offer_button(4, "Nhận")));
    click(locate(offer_button(3, "Nhận")));
    EXPECT_EQ(accept.receiver.try_recv().value, std::optional<bool>(true));
    EXPECT_TRUE(app.lan.lock()->offers.empty());
}

TEST_F(SendTab, EveryStatusOfTheNewestSixRowsDraws) {
    {
        auto state = app.lan.lock();
        std::uint64_t id = 0;
        for (auto status :
             {TransferStatus::Connecting, TransferStatus::Connecting, TransferStatus::Transferring,
              TransferStatus::Done, TransferStatus::Refused, TransferStatus::Failed, TransferStatus::Done}) {
            Transfer row;
            row.label = std::string(80, 'x');
            row.peer = "bạn";
            row.transfer_id = ++id;
            row.status = status;
            row.verify_code = id == 1 ? "" : "111 222";
            // Row 4 is a finished transfer of zero bytes, the case where a progress share would
            // divide by zero.
            row.total = id == 4 ? 0 : 100;
            state->transfers.push_back(row);
        }
    }
    show(tab_send);
    frame();
    // The statuses have no checks of their own: drawing two frames without a crash and still
    // reaching this button is the proof.
    EXPECT_TRUE(drawn(HeadlessImGui::id_in_window("Mở thư mục nhận", int(tab_send))));
}

// The tab at the height of the open island, where it scrolls.
class SendTabInView : public PanelTest {
protected:
    SendTabInView() : PanelTest(ImVec2(560, 400)) {}

    void add_peers() {
        auto state = app.lan.lock();
        for (const char* id : {"p1", "p2", "p3", "p4", "p5", "p6", "p7"})
            state->peers[id] = Peer{id, std::chrono::steady_clock::now(), 1, sys::IpAddress::v4(127, 0, 0, 1)};
    }

    // The window the tab is drawn in, which scrolls as the island's panel does.
    static ImGuiWindow* panel_area() { return ImGui::FindWindowByName("panel"); }
    static ImGuiWindow* hover_box() {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if ((w->Flags & ImGuiWindowFlags_Tooltip) && w->Active)
                return w;
        return nullptr;
    }
    // Scrolled down to the content's end, but for the space after its last block: that block is
    // wholly in view.
    static void expect_scrolled_to_the_end() {
        ImGuiWindow* area = panel_area();
        ASSERT_NE(area, nullptr);
        EXPECT_GT(area->ScrollMax.y, 0) << "the tab is taller than the island";
        EXPECT_GT(area->Scroll.y, 0);
        EXPECT_GE(area->Scroll.y, area->ScrollMax.y - 10);
    }
};

// The receiver compares the code with the sender's: the waiting offer's row comes into view.
TEST_F(SendTabInView, TheCodeOfAnOutgoingOfferIsInView) {
    show(tab_send);
    frame();
    {
        auto state = app.lan.lock();
        Transfer row;
        row.label = "báo cáo.pdf";
        row.peer = "laptop";
        row.transfer_id = 7;
        row.outgoing = true;
        row.status = TransferStatus::Connecting;
        row.verify_code = "123 456";
        state->transfers.push_back(row);
    }
    for (int i = 0; i < 3; ++i)
        frame();
    expect_scrolled_to_the_end();

    // Once seen, the user may scroll away from it.
    ImGui::SetScrollY(panel_area(), 0);
    frame();
    frame();
    EXPECT_EQ(panel_area()->Scroll.y, 0);
}

// The red answer of the server check is the last line of the open form, below the LAN blocks.
TEST_F(SendTabInView, TheErrorOfTheServerCheckIsInView) {
    add_peers();
    app.share_setup = true;
    show(tab_send);
    frame();
    share_status_set_error(app.share, "Không kết nối được máy chủ: Connection Failed");
    for (int i = 0; i < 3; ++i)
        frame();
    // The error's red letters, wherever they were drawn: all of them inside the island.
    const ImU32 red = ImGui::ColorConvertFloat4ToU32(ui::straight_color(ui::Color{230, 80, 90, 255}));
    float top = 1e9f, bottom = -1e9f;
    ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (const auto& v : data->CmdLists[i]->VtxBuffer)
            if (v.col == red) {
                top = std::min(top, v.pos.y);
                bottom = std::max(bottom, v.pos.y);
            }
    ASSERT_LT(top, bottom) << "no error drawn";
    EXPECT_GE(top, 0);
    EXPECT_LE(bottom, 400);
}

// Hover texts stay inside the visible pill, as every other one of the island does.
TEST_F(SendTabInView, HoverTextsStayInsideTheVisiblePill) {
    add_peers();
    app.send_text = "chào";
    show(tab_send);
    ImVec2 at = locate(HeadlessImGui::id_in_window("peer_tile", int(tab_send), "p1"));
    const ImRect pill(ImVec2(10, 8), ImVec2(550, at.y + 20));
    auto in_pill = [&] {
        ui::set_hover_text_area(pill.Min, pill.Max);
        draw();
    };
    gui.move_mouse(at);
    for (int i = 0; i < 3; ++i)
        gui.frame(in_pill);
    ImGuiWindow* tip = hover_box();
    ASSERT_NE(tip, nullptr);
    EXPECT_LE(tip->Pos.y + tip->Size.y, pill.Max.y + 0.5f);
    EXPECT_LE(tip->Pos.x + tip->Size.x, pill.Max.x + 0.5f);
    EXPECT_GE(tip->Pos.y, pill.Min.y);
}

} // namespace
} // namespace orvi
