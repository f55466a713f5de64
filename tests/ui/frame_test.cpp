// Repaint requests: the earliest wins, from the frame and from other threads.

#include "ui/frame.h"
#include "ui/marks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvi::ui {
namespace {

// Delays are in seconds and the minimum is kept: 60.5, then 0.42, unchanged by 8, then -3 raised
// to 0. Taking the deadline also clears it, so the second take is empty.
TEST(Repaint, TheEarliestRequestOfAFrameWinsAndReachesTheLoop) {
    Frame frame;
    frame.request_repaint_after(60.5);
    frame.request_repaint_after(0.42);
    frame.request_repaint_after(8);
    frame.request_repaint_after(-3); // never in the past
    EXPECT_EQ(frame.earliest_repaint, std::optional<double>(0.0));
    auto deadline = frame.repaint.take_deadline();
    ASSERT_TRUE(deadline);
    EXPECT_LE(*deadline, std::chrono::steady_clock::now());
    EXPECT_FALSE(frame.repaint.take_deadline());
}

TEST(Repaint, RequestsFromOtherThreadsWakeTheLoopOnlyWhenEarlier) {
    RepaintHandle handle;
    // Atomic because the waker also runs on the worker thread, inside its request.
    std::atomic<int> wakes = 0;
    handle.set_waker([&] { ++wakes; });
    handle.request_repaint_after(30);
    handle.request_repaint_after(40); // later: no wake needed
    EXPECT_EQ(wakes.load(), 1);
    // The copy shares its deadline and waker with the original handle. An immediate request is
    // earlier than the pending 30 seconds, so it wakes a second time.
    std::thread worker([copy = handle] { copy.request_repaint(); });
    worker.join();
    EXPECT_EQ(wakes.load(), 2);
    auto deadline = handle.peek_deadline();
    ASSERT_TRUE(deadline);
    EXPECT_LE(*deadline, std::chrono::steady_clock::now());
}

TEST(PinMarks, BothMarksDrawInsideTheirSquare) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().DisplaySize = ImVec2(200, 200);
    ImGui::GetIO().IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Builds the font atlas, which NewFrame needs when no renderer backend has done it.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetForegroundDrawList();
    for (PinMark mark : {PinMark::Pushpin, PinMark::Round}) {
        // Both marks go into the same list, so only vertices from this index on belong to the
        // current one.
        int before = list->VtxBuffer.Size;
        paint_pin_mark(list, ImVec2(100, 100), 16, mark, IM_COL32(230, 80, 90, 255));
        ASSERT_GT(list->VtxBuffer.Size, before);
        for (int i = before; i < list->VtxBuffer.Size; ++i) {
            // Anti-aliasing fringes reach one point beyond the shapes.
            EXPECT_GE(list->VtxBuffer[i].pos.x, 100 - 8 - 1.5f);
            EXPECT_LE(list->VtxBuffer[i].pos.x, 100 + 8 + 1.5f);
            EXPECT_GE(list->VtxBuffer[i].pos.y, 100 - 8 - 1.5f);
            EXPECT_LE(list->VtxBuffer[i].pos.y, 100 + 8 + 1.5f);
        }
    }
    ImGui::EndFrame();
    ImGui::DestroyContext(context);
}

} // namespace
} // namespace orvi::ui
