#pragma once
// The shared job list and the runner: every job on its own thread, its outcome stored into its
// row, the row list kept to the eight newest.

#include "base/repaint.h"
#include "base/shared.h"
#include "docs/doc_job.h"
#include "docs/doc_tool.h"
#include "docs/job_outcome.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvi {

inline constexpr std::size_t job_rows_kept = 8;
inline constexpr std::string_view job_running_text = "Đang xử lý…";
inline constexpr std::string_view job_fault_text = "lỗi không xác định";

// A new job number from the process-wide counter (1, 2, 3, …; never reused).
std::uint64_t next_job_number();

// Puts a running row at the front and cuts the list to eight rows.
void insert_job_row(DocJobList& jobs, std::string label, std::uint64_t job_id);

// Stores an outcome into the row with that number; a row that is gone drops it.
void store_job_outcome(DocJobList& jobs, std::uint64_t job_id, JobOutcome outcome);

// The body of a job thread: runs the job (any exception becomes "lỗi không xác định"), stores
// the outcome and asks for a repaint.
void run_doc_job(DocJobFn job, Shared<DocJobList> doc_jobs, RepaintHandle ctx, std::uint64_t job_id);

// For each planned job in order: a number, a running row, a repaint, a detached thread.
void start_doc_jobs(std::vector<PlannedJob> planned, const Shared<DocJobList>& doc_jobs,
                    const RepaintHandle& ctx);

// Whether any row runs (the panel then repaints every 0.5 s).
bool any_job_running(const DocJobList& jobs);

} // namespace orvi
