#pragma once
// What the Office job tests share: a temporary folder of each test's own, where whatever the jobs
// and their offices leave behind can be seen, and jobs run side by side as the panel starts them.

#include "docs/job_outcome.h"
#include "docs/office_fixtures.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <sys/types.h>
#include <vector>

namespace orvi::testing {

inline std::set<std::string> names_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Every job of the list on a thread of its own, as the panel starts them.
inline std::vector<JobOutcome> run_side_by_side(std::vector<std::function<JobOutcome()>> jobs) {
    std::vector<std::future<JobOutcome>> running;
    for (auto& job : jobs)
        running.push_back(std::async(std::launch::async, job));
    std::vector<JobOutcome> outcomes;
    for (auto& r : running)
        outcomes.push_back(r.get());
    return outcomes;
}

// Whether a process with that id runs (a zombie that no one has reaped yet does not).
inline bool process_runs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!in || !std::getline(in, line))
        return false;
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class OfficeJobs : public ::testing::Test {
protected:
    void SetUp() override {
        if (office_fixtures().empty())
            GTEST_SKIP() << "LibreOffice is not installed";
        // The jobs' pid files and folders, and their offices' own temporary files, go to a
        // temporary folder of this test's own, where what they leave behind can be seen.
        std::filesystem::create_directories(temp);
        env.set("TMPDIR", temp.string());
    }
    // Everything left in the temporary folder but the output files of the test's own children.
    // What is left in the jobs' temporary folder. A job (or the script it started) may still be
    // removing its files while the folder is walked: a walk that meets a vanished entry starts again.
    std::set<std::string> temp_leftovers() {
        for (int attempt = 0;; ++attempt) {
            std::set<std::string> names;
            std::error_code ec;
            if (!std::filesystem::exists(temp, ec))
                return names;
            std::filesystem::recursive_directory_iterator it(temp, ec), end;
            while (!ec && it != end) {
                std::string name = std::filesystem::relative(it->path(), temp).string();
                if (!name.starts_with("orvi-child-"))
                    names.insert(name);
                it.increment(ec);
            }
            if (!ec || attempt == 50)
                return names;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    TempDir dir;
    std::filesystem::path temp = dir / "tmp";
    ScopedEnv env;
};

} // namespace orvi::testing
