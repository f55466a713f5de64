#pragma once
// What a document job returns, and the boxed job a tool button starts.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace orvi {

// The output written (a file or a folder) and the row's message.
struct JobSuccess {
    std::filesystem::path output;
    std::string message;
};

using JobOutcome = std::expected<JobSuccess, std::string>;

// A job owns its inputs (captured by value) and runs once on its own thread.
using DocJobFn = std::function<JobOutcome()>;

} // namespace orvi
