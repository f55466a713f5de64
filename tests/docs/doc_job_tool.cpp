/*
 * Turns a command line into document jobs, runs them one after another and reports each on its own
 * output line.
 */
#include "docs/doc_job_tool.h"

#include "base/fs_path.h"
#include "docs/doc_tool.h"

#include <charconv>
#include <cstdio>

namespace orvi::testing {

int doc_job_main(const std::vector<std::string>& args) {
    unsigned tool = tool_count;
    // The count is tested first, since args[1] exists only if it holds.
    if (args.size() < 3 || std::from_chars(args[1].data(), args[1].data() + args[1].size(), tool).ec != std::errc() ||
        tool >= tool_count) {
        std::fprintf(stderr, "usage: orvi_doc_job TOOL FILE...\n");
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (std::size_t i = 2; i < args.size(); ++i)
        inputs.push_back(path_from_utf8(args[i]));
    int status = 0;
    for (PlannedJob& planned : plan_doc_jobs(static_cast<DocTool>(tool), inputs)) {
        JobOutcome outcome = planned.job();
        if (outcome) {
            std::printf("ok\t%s\t%s\n", path_to_utf8(outcome->output).c_str(), outcome->message.c_str());
        } else {
            std::printf("error\t%s\n", outcome.error().c_str());
            status = 1;
        }
        // Flushed per job, so the lines of finished jobs are out even if a later job ends the
        // process.
        std::fflush(stdout);
    }
    return status;
}

} // namespace orvi::testing
