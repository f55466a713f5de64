#pragma once
// A document tool run from the command line, the same in both builds, so that a test can run one
// tool on the same fixtures in each build and compare what they wrote:
//   orvi_doc_job TOOL FILE...
// Runs the jobs a click on tool TOOL (its panel id) makes over the files, in order, on this
// thread, and prints one line per job: "ok<TAB>output<TAB>message" or "error<TAB>text". Exit
// status 0 when every job succeeded, 1 when one failed, 2 for a wrong command line.

#include <string>
#include <vector>

namespace orvi::testing {

// `args` as UTF-8 texts, the program's name first.
int doc_job_main(const std::vector<std::string>& args);

} // namespace orvi::testing
