/*
 * Tests the list of document jobs and the threads that fill in its rows. A row is inserted as
 * running under a job number, and the job's report later finds it by that number, so order of
 * completion does not matter. A gate holds the job bodies back where a test must see rows before
 * the reports arrive. Assertions read snapshots, so the list is not locked meanwhile.
 */
#include "docs/job_runner.h"

#include "support/process.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <stdexcept>
#include <thread>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Holds jobs until the test opens it, so that all of them run at once.
class Gate {
public:
    // The predicate covers spurious wake-ups and a gate that is already open, in which case the
    // call returns at once.
    void wait() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_open; });
    }
    void open() {
        {
            // Changing the flag under the mutex means that a waiter cannot miss the signal between
            // testing the flag and going to sleep.
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Goes from false to true once and is not reset, so a gate serves one round.
    bool m_open = false;
};

TEST(JobRunner, RowsAreNewestFirstAndCutToEight) {
    DocJobList jobs;
    // Nine inserts leave 9 at the front and 2 at the back; job 1 has dropped out.
    for (std::uint64_t id = 1; id <= 9; ++id)
        insert_job_row(jobs, "job " + std::to_string(id), id);
    ASSERT_EQ(jobs.size(), 8u);
    EXPECT_EQ(jobs.front().job_id, 9u);
    EXPECT_EQ(jobs.back().job_id, 2u);
    EXPECT_EQ(jobs.front().job_text, "Đang xử lý…");
    EXPECT_EQ(jobs.front().job_state, DocJobState::Running);
    EXPECT_TRUE(any_job_running(jobs));

    // Declarators are evaluated left to right, so a is drawn before b.
    std::uint64_t a = next_job_number(), b = next_job_number();
    EXPECT_GE(a, 1u);
    EXPECT_EQ(b, a + 1);
}

TEST(JobRunner, TenJobsKeepEightRowsAndDropTheOldestResults) {
    const Shared<DocJobList> doc_jobs;
    RepaintHandle ctx;
    Gate gate;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (std::uint64_t id = 1; id <= 10; ++id) {
        {
            // The inner block gives up the lock before the thread starts, since a job needs the
            // list for its report.
            auto jobs = doc_jobs.lock();
            insert_job_row(*jobs, "Nén " + std::to_string(id), id);
        }
        // Gate and counter are captured by reference, which holds because the threads are joined
        // in this scope; the number is copied because the loop changes it.
        DocJobFn job = [&gate, &finished, id]() -> JobOutcome {
            gate.wait();
            ++finished;
            return JobSuccess{fs::path("/out") / std::to_string(id), "xong " + std::to_string(id)};
        };
        threads.emplace_back(run_doc_job, std::move(job), doc_jobs, ctx, id);
    }
    // By now all ten rows have been inserted and 1 and 2 are gone, so two reports find no row. The
    // count of 10 shows that those jobs ran all the same.
    gate.open();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(finished, 10);

    DocJobList rows = doc_jobs.snapshot();
    ASSERT_EQ(rows.size(), 8u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Index 0 is job 10 and index 7 is job 3.
        std::uint64_t id = 10 - i;
        EXPECT_EQ(rows[i].job_id, id);
        EXPECT_EQ(rows[i].job_state, DocJobState::Done);
        EXPECT_EQ(rows[i].job_text, "xong " + std::to_string(id));
        EXPECT_EQ(rows[i].output_path, fs::path("/out") / std::to_string(id));
    }
    EXPECT_FALSE(any_job_running(rows));
    EXPECT_TRUE(ctx.peek_deadline().has_value()) << "every report asks for a repaint";
}

TEST(JobRunner, FailuresAndFaultsBecomeTheRowText) {
    const Shared<DocJobList> doc_jobs;
    RepaintHandle ctx;
    {
        auto jobs = doc_jobs.lock();
        insert_job_row(*jobs, "a", 1);
        insert_job_row(*jobs, "b", 2);
        insert_job_row(*jobs, "c", 3);
    }
    // The jobs run on the test's own thread, so the rows are final when the calls return. An
    // expected error keeps its text. Both throws, one of them not a std::exception, become the
    // same general text.
    run_doc_job([]() -> JobOutcome { return std::unexpected(std::string("PDF chỉ có 1 trang")); }, doc_jobs, ctx, 1);
    run_doc_job([]() -> JobOutcome { throw std::runtime_error("broken"); }, doc_jobs, ctx, 2);
    run_doc_job([]() -> JobOutcome { throw 42; }, doc_jobs, ctx, 3);
    DocJobList rows = doc_jobs.snapshot();
    // Newest first puts job 1 at index 2 and the two throwing jobs at 1 and 0.
    EXPECT_EQ(rows[2].job_state, DocJobState::Failed);
    EXPECT_EQ(rows[2].job_text, "PDF chỉ có 1 trang");
    EXPECT_FALSE(rows[2].output_path);
    for (std::size_t i : {0, 1}) {
        EXPECT_EQ(rows[i].job_state, DocJobState::Failed);
        EXPECT_EQ(rows[i].job_text, "lỗi không xác định");
    }
}

TEST(JobRunner, StartedJobsRunOnTheirOwnThreadsLastOnTop) {
    const Shared<DocJobList> doc_jobs;
    RepaintHandle ctx;
    // The test has no threads to join, so each job shares ownership of the gate and may outlast
    // this function.
    auto gate = std::make_shared<Gate>();
    std::vector<PlannedJob> planned;
    for (std::string name : {"Tách a.pdf", "Tách b.pdf", "Tách c.pdf"})
        planned.push_back({name, [gate, name]() -> JobOutcome {
                               gate->wait();
                               return JobSuccess{"/out", name};
                           }});
    start_doc_jobs(std::move(planned), doc_jobs, ctx);
    DocJobList rows = doc_jobs.snapshot();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].job_label, "Tách c.pdf");
    EXPECT_EQ(rows[2].job_label, "Tách a.pdf");
    EXPECT_GT(rows[0].job_id, rows[2].job_id);
    EXPECT_TRUE(any_job_running(rows)) << "the jobs wait for the gate, so the call did not wait for them";
    gate->open();
    // Polls until no row is running, for at most ten seconds, so a stuck job fails the test
    // instead of hanging it.
    EXPECT_TRUE(testing::wait_until([&] { return !any_job_running(doc_jobs.snapshot()); }, 10s));
    EXPECT_EQ(doc_jobs.snapshot()[0].job_text, "Tách c.pdf");
}

} // namespace
} // namespace orvi
