#include "docs_ui/docs_panel.h"

#include "docs/job_runner.h"
#include "support/imgui_headless.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ToolButtonFill, RampAtThreeQuartersOpacity) {
    EXPECT_EQ(tool_button_fill(0, 1), (Rgba{0, 172, 191, 191}));
    EXPECT_EQ(tool_button_fill(0, 0), (Rgba{0, 172, 191, 191}));
    EXPECT_EQ(tool_button_fill(1, 2), premultiplied(ramp_color(0.5f), 0.75f));
    EXPECT_EQ(tool_button_fill(1, 2), (Rgba{31, 91, 191, 191}));
}

TEST(DocsToolClicked, StartsTheJobsAndEmptiesTheInputs) {
    const Shared<DocJobList> doc_jobs;
    RepaintHandle ctx;
    std::unique_ptr<PdfViewer> pdf;
    // Files that do not exist: each job fails on its own thread with its read error.
    std::vector<fs::path> inputs{"/nonexistent/a.pdf", "/nonexistent/b.png", "/nonexistent/c.pdf"};
    docs_tool_clicked(4, ctx, inputs, doc_jobs, pdf);
    EXPECT_TRUE(inputs.empty());
    ASSERT_TRUE(testing::wait_until([&] { return !any_job_running(doc_jobs.snapshot()); }, 10s));
    DocJobList rows = doc_jobs.snapshot();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].job_label, "Nén c.pdf");
    EXPECT_EQ(rows[1].job_label, "Nén a.pdf");
    EXPECT_EQ(rows[0].job_state, DocJobState::Failed);
    EXPECT_TRUE(rows[0].job_text.starts_with("Không đọc được /nonexistent/c.pdf: ")) << rows[0].job_text;

    // A viewer button makes no row: it opens the first PDF of the inputs in its mode, replacing
    // an open viewer; the file's problems show later in the viewer itself.
    inputs = {"/nonexistent/b.png", "/nonexistent/A.PDF", "/nonexistent/c.pdf"};
    docs_tool_clicked(15, ctx, inputs, doc_jobs, pdf);
    EXPECT_TRUE(inputs.empty());
    EXPECT_EQ(doc_jobs.snapshot().size(), 2u);
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->pdf_path, fs::path("/nonexistent/A.PDF"));
    EXPECT_EQ(pdf->viewer_mode, mode_annotate);
    PdfViewer* first = pdf.get();
    inputs = {"/nonexistent/c.pdf"};
    docs_tool_clicked(16, ctx, inputs, doc_jobs, pdf);
    ASSERT_NE(pdf.get(), first);
    EXPECT_EQ(pdf->pdf_path, fs::path("/nonexistent/c.pdf"));
    EXPECT_EQ(pdf->viewer_mode, mode_arrange);
    EXPECT_EQ(pdf->status_text, "Đang mở…");
    // Both viewers' threads end on their own once their files turn out missing.
    Receiver<ViewerMsg> messages = std::move(pdf->msg_rx);
    pdf.reset();
    EXPECT_TRUE(
        testing::wait_until([&] { return messages.recv_for(50ms).status == RecvStatus::Closed; }, 30s));
}

// Draws the panel and rows in a GUI context without a window: every push has its pop and the
// toolkit's own checks hold for each input and row state.
class HeadlessGui : public ::testing::Test {
protected:
    testing::HeadlessImGui gui{ImVec2(640, 900)};

    template <typename F> void frame(F draw) {
        ImGui::NewFrame();
        ImGui::SetNextWindowSize(ImVec2(600, 800));
        ImGui::Begin("tools");
        draw();
        ImGui::End();
        ImGui::Render();
    }
};

TEST_F(HeadlessGui, PanelAndRowsDrawInEveryState) {
    const Shared<DocJobList> doc_jobs;
    RepaintHandle ctx;
    std::unique_ptr<PdfViewer> pdf;
    std::vector<fs::path> inputs;
    frame([&] { docs_panel(ctx, inputs, doc_jobs, pdf); });
    inputs = {"/d/a.pdf", "/d/b.pdf", "/d/c.docx", "/d/d.heic", "/d/e.png", "/d/f.xlsx", "/d/g.docx"};
    for (int i = 0; i < 3; ++i)
        frame([&] { docs_panel(ctx, inputs, doc_jobs, pdf); });
    EXPECT_EQ(inputs.size(), 7u) << "drawing alone starts nothing";
    EXPECT_TRUE(doc_jobs.snapshot().empty());

    std::vector<DocJob> rows{
        {"Nén a.pdf", "Đang xử lý…", std::nullopt, 1, DocJobState::Running},
        {"Tách a.pdf", "12 file, mỗi file 1 trang", fs::path("/d/a (tách trang)"), 2, DocJobState::Done},
        {"HEIC", "Thiếu HEIF\ndòng hai", std::nullopt, 3, DocJobState::Failed},
        {std::string(80, 'x'), std::string(200, 'y'), fs::path("/d/x.pdf"), 4, DocJobState::Done},
    };
    frame([&] {
        for (const DocJob& row : rows) {
            ImGui::Dummy(ImVec2(0, 2));
            job_list(row);
        }
    });
}

TEST_F(HeadlessGui, ToolButtonsAreFilledWithTheRampAtThreeQuartersNotDarkened) {
    // The fill is premultiplied; ImGui blends straight alpha, so the button must show the ramp's
    // own colour (229 back as 230 after the rounding) at 191, not the darkened channels.
    const Shared<DocJobList> doc_jobs;
    RepaintHandle ctx;
    std::unique_ptr<PdfViewer> pdf;
    std::vector<fs::path> inputs{"/d/a.pdf"};
    std::vector<ToolButton> buttons{{4, "Nén PDF"}};
    std::vector<ImU32> colours;
    frame([&] {
        docs_tool_buttons(buttons, ctx, inputs, doc_jobs, pdf);
        ImDrawList* list = ImGui::GetWindowDrawList();
        for (const ImDrawVert& v : list->VtxBuffer)
            colours.push_back(v.col);
    });
    auto has = [&](ImU32 c) { return std::find(colours.begin(), colours.end(), c) != colours.end(); };
    EXPECT_TRUE(has(IM_COL32(0, 230, 255, 191))); // 172 · 255 / 191, rounded
    EXPECT_FALSE(has(IM_COL32(0, 172, 191, 191)));
}

} // namespace
} // namespace orvi
