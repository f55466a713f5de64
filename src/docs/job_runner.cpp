/*
 * Starts planned jobs on threads of their own and keeps the rows that show them. A job's number
 * ties the two together: the row is inserted under it first, and the thread later looks the row up
 * by it to store the outcome. The list is locked just for these short changes, not while a job
 * runs.
 */
#include "docs/job_runner.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <thread>

namespace orvi {

namespace {

// Process-wide, as job numbers must stay unique for the whole run.
std::atomic<std::uint64_t> job_counter{1};

} // namespace

std::uint64_t next_job_number() { return job_counter.fetch_add(1, std::memory_order_relaxed); }

void insert_job_row(DocJobList& jobs, std::string label, std::uint64_t job_id) {
    jobs.insert(jobs.begin(), DocJob{std::move(label), std::string(job_running_text), std::nullopt, job_id,
                                     DocJobState::Running});
    // The ninth row, the oldest, falls off even if its job still runs; that job goes on and its
    // outcome is dropped.
    if (jobs.size() > job_rows_kept)
        jobs.resize(job_rows_kept);
    assert(jobs.size() <= job_rows_kept && "job list is cut to eight rows on insert");
}

void store_job_outcome(DocJobList& jobs, std::uint64_t job_id, JobOutcome outcome) {
    // Searched by number, since newer jobs push a row down while its own job runs.
    auto row = std::find_if(jobs.begin(), jobs.end(), [&](const DocJob& job) { return job.job_id == job_id; });
    if (row == jobs.end())
        return;
    if (outcome) {
        row->job_state = DocJobState::Done;
        row->job_text = std::move(outcome->message);
        row->output_path = std::move(outcome->output);
    } else {
        row->job_state = DocJobState::Failed;
        row->job_text = std::move(outcome.error());
    }
}

void run_doc_job(DocJobFn job, Shared<DocJobList> doc_jobs, RepaintHandle ctx, std::uint64_t job_id) {
    // Starts as an error because a default std::expected would count as a success.
    JobOutcome outcome = std::unexpected(std::string(job_fault_text));
    // An exception leaving a thread's function would end the whole process.
    try {
        outcome = job();
    } catch (...) {
        outcome = std::unexpected(std::string(job_fault_text));
    }
    {
        auto jobs = doc_jobs.lock();
        store_job_outcome(*jobs, job_id, std::move(outcome));
    }
    ctx.request_repaint();
}

void start_doc_jobs(std::vector<PlannedJob> planned, const Shared<DocJobList>& doc_jobs,
                    const RepaintHandle& ctx) {
    for (PlannedJob& p : planned) {
        std::uint64_t id = next_job_number();
        {
            auto jobs = doc_jobs.lock();
            // Inserted before the thread starts, or a quick job could finish with no row to store
            // into.
            insert_job_row(*jobs, std::move(p.label), id);
        }
        ctx.request_repaint();
        std::thread(run_doc_job, std::move(p.job), doc_jobs, ctx, id).detach();
    }
}

bool any_job_running(const DocJobList& jobs) {
    return std::any_of(jobs.begin(), jobs.end(), [](const DocJob& job) { return job.job_state == DocJobState::Running; });
}

} // namespace orvi
