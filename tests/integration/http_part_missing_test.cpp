// A program linked as the island is, with no orvi-http.so where the loader looks: every share job
// and every update check fails with the loader's text, as its own failures show, and nothing stops.

#include "program/http_part/http_part.h"
#include "share/share_jobs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orvi::testing {
namespace {

namespace fs = std::filesystem;
using namespace update_state;

// Tells a failure to load the part from every other failure: a refused connection, for example,
// would carry different text and fail the check.
bool is_loader_text(const std::string& text) {
    return text.starts_with("Không tải được orvi-http.so: ") && text.size() > 31;
}

TEST(HttpPartMissing, EveryShareJobFailsWithTheLoadersText) {
    TempDir dir;
    // The upload is given a file that exists, so a missing file cannot be what makes it fail.
    write_file(dir / "a.txt", "a");
    struct Job {
        const char* name;
        // The state goes in by value, yet the test reads the result from its own handle, so copies
        // must refer to one state.
        std::function<void(Shared<ShareState>, RepaintHandle)> run;
    };
    const Job jobs[] = {
        {"upload",
         [&](Shared<ShareState> s, RepaintHandle c) {
             share_upload("http://127.0.0.1:9", "t", {dir / "a.txt"}, true, s, c);
         }},
        {"download",
         [&](Shared<ShareState> s, RepaintHandle c) {
             share_download("123456", "http://127.0.0.1:9", dir.path(), s, c);
         }},
        {"check",
         [](Shared<ShareState> s, RepaintHandle c) { share_check_server("http://127.0.0.1:9", "t", s, c); }},
    };
    for (const Job& job : jobs) {
        Shared<ShareState> share;
        // Starting from busy means a ShareError found afterwards was set by the job.
        share_status_set_busy(share, "Đang tải lên…");
        RepaintHandle ctx;
        int repaints = 0;
        ctx.set_waker([&] {
            ctx.take_deadline();
            ++repaints;
        });
        job.run(share, ctx);
        // Read straight after the call with no waiting, so a job must have stored its failure and
        // asked for a repaint before it returns.
        ShareState state = share.snapshot();
        auto* error = std::get_if<ShareError>(&state.status);
        ASSERT_NE(error, nullptr) << job.name;
        EXPECT_TRUE(is_loader_text(error->message)) << job.name << ": " << error->message;
        EXPECT_TRUE(state.notify) << job.name;
        EXPECT_FALSE(state.connected) << job.name;
        EXPECT_GE(repaints, 1) << job.name;
    }
}

TEST(HttpPartMissing, EachUpdateCheckFailsWithTheLoadersTextAndTheCheckerGoesOn) {
    Shared<UpdateShared> shared;
    RepaintHandle ctx;
    std::vector<std::string> failures;
    // Adds one entry for each wake that finds the status Failed, so a second wake for the same
    // failure would also be counted.
    ctx.set_waker([&] {
        ctx.take_deadline();
        if (auto* failed = std::get_if<Failed>(&shared.lock()->status))
            failures.push_back(failed->message);
    });
    UpdateSource source;
    source.manifest_url = "http://127.0.0.1:9/latest.json";
    update_checker_for_testing(shared, ctx, source,
                               {std::chrono::milliseconds(0), std::chrono::milliseconds(1), 1}, 2);
    // Exactly two entries, one for each check asked for: the first failure did not end the loop.
    ASSERT_EQ(failures.size(), 2u);
    for (const std::string& text : failures)
        EXPECT_TRUE(is_loader_text(text)) << text;
}

} // namespace
} // namespace orvi::testing
