#include "sys/office.h"

#include "resources/office_scripts.h"
#include "sys/linux/detached_spawn.h"
#include "sys/linux/file_uri.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvi::sys {

namespace fs = std::filesystem;

namespace {

// Debian's own interpreter: the uno module is installed for it only.
constexpr const char* python_program = "/usr/bin/python3";

std::string errno_text(int err) {
    return std::strerror(err);
}

struct ProcStat {
    pid_t group = -1;
    char state = '?';
    std::uint64_t start_ticks = 0;
};

// Fields of /proc/PID/stat after the command name, which may itself hold spaces and ")".
std::optional<ProcStat> read_proc_stat(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::vector<std::string> fields;
    std::size_t pos = close + 2;
    while (pos < line.size()) {
        auto end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        fields.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    // fields[0] is field 3 (state); the process group is field 5, the start time field 22.
    if (fields.size() < 20 || fields[0].empty())
        return std::nullopt;
    ProcStat stat;
    stat.state = fields[0][0];
    try {
        stat.group = static_cast<pid_t>(std::stol(fields[2]));
        stat.start_ticks = std::stoull(fields[19]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return stat;
}

// The environment of the script: ours, with the four variables set over any inherited value.
std::vector<std::string> script_environment(const OfficeScriptJob& job) {
    std::string inputs;
    for (std::size_t i = 0; i < job.inputs.size(); ++i) {
        if (i > 0)
            inputs += '|';
        inputs += job.inputs[i].native();
    }
    std::vector<std::pair<std::string, std::string>> set = {
        {"ORVI_KIND", job.kind},
        {"ORVI_IN", inputs},
        {"ORVI_OUT", job.output.native()},
        {"ORVI_PIDFILE", job.pid_file.native()},
    };
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        for (auto& [name, value] : set)
            replaced = replaced ||
                       (entry.starts_with(name) && entry.size() > name.size() && entry[name.size()] == '=');
        if (!replaced)
            env.emplace_back(entry);
    }
    for (auto& [name, value] : set)
        env.push_back(name + "=" + value);
    return env;
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// posix_spawn attributes shared by both children: default signals, an empty mask, a process
// group of its own, and no descriptor of ours beyond the three standard ones.
struct SpawnSetup {
    posix_spawnattr_t attr{};
    posix_spawn_file_actions_t actions{};
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr,
                                 POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void reap(pid_t pid, int& status) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

std::expected<OfficeScript, std::string> OfficeScript::start(const OfficeScriptJob& job) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::unexpected(errno_text(errno));
    fcntl(fds[0], F_SETFL, O_NONBLOCK);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, fds[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    std::vector<std::string> args = {"python3", "-I", "-c", std::string(resources::office_automation_python)};
    std::vector<std::string> env = script_environment(job);
    auto argv = c_strings(args);
    auto envp = c_strings(env);
    pid_t pid = -1;
    int err = posix_spawn(&pid, python_program, &setup.actions, &setup.attr, argv.data(), envp.data());
    ::close(fds[1]);
    if (err != 0) {
        ::close(fds[0]);
        return std::unexpected(errno_text(err));
    }
    OfficeScript script;
    script.m_process = pid;
    script.m_error_pipe = fds[0];
    auto stat = read_proc_stat(pid);
    script.m_started = stat ? stat->start_ticks : 0;
    return script;
}

OfficeScript::OfficeScript(OfficeScript&& other) noexcept
    : m_process(other.m_process), m_error_pipe(other.m_error_pipe), m_started(other.m_started),
      m_error_bytes(std::move(other.m_error_bytes)), m_ended(other.m_ended) {
    other.m_process = -1;
    other.m_error_pipe = -1;
}

OfficeScript::~OfficeScript() {
    if (m_process > 0 && !m_ended)
        terminate();
    if (m_error_pipe >= 0)
        ::close(static_cast<int>(m_error_pipe));
}

std::expected<std::optional<OfficeScriptEnd>, std::string> OfficeScript::poll() {
    // The pipe is drained at every poll so that a talkative script never blocks on a full pipe.
    auto drain = [this] {
        char buffer[4096];
        while (true) {
            ssize_t n = ::read(static_cast<int>(m_error_pipe), buffer, sizeof buffer);
            if (n > 0) {
                m_error_bytes.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return; // end of file, or nothing more for now
        }
    };
    drain();
    int status = 0;
    pid_t done = waitpid(static_cast<pid_t>(m_process), &status, WNOHANG);
    if (done < 0)
        return std::unexpected(errno_text(errno));
    if (done == 0)
        return std::optional<OfficeScriptEnd>();
    m_ended = true;
    drain();
    OfficeScriptEnd end;
    end.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.standard_error = std::move(m_error_bytes);
    return std::optional<OfficeScriptEnd>(std::move(end));
}

void OfficeScript::terminate() {
    if (m_process <= 0 || m_ended)
        return;
    ::kill(-static_cast<pid_t>(m_process), SIGKILL);
    int status = 0;
    reap(static_cast<pid_t>(m_process), status);
    m_ended = true;
}

void OfficeScript::kill_recorded_office(std::uint32_t pid) const {
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX))
        return;
    auto stat = read_proc_stat(static_cast<pid_t>(pid));
    // A process that started before the script is not the one the script started.
    if (!stat || stat->state == 'Z' || stat->start_ticks < m_started)
        return;
    // soffice's launcher forks the office itself into the same group: the group goes whole when
    // the recorded process leads it or it is the script's own group.
    if (stat->group == static_cast<pid_t>(pid) || stat->group == static_cast<pid_t>(m_process))
        ::kill(-stat->group, SIGKILL);
    else
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

std::optional<fs::path> find_libreoffice() {
    fs::path on_path = find_on_path("soffice");
    if (!on_path.empty())
        return on_path;
    fs::path installed = "/usr/lib/libreoffice/program/soffice";
    if (access(installed.c_str(), X_OK) == 0)
        return installed;
    return std::nullopt;
}

std::expected<int, std::string> run_libreoffice_to_pdf(const fs::path& program, const fs::path& profile,
                                                       const fs::path& out_dir, const fs::path& source) {
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    std::vector<std::string> args = {program.native(),
                                     "-env:UserInstallation=" + linux_desktop::file_uri(profile),
                                     "--headless",
                                     "--convert-to",
                                     "pdf",
                                     "--outdir",
                                     out_dir.native(),
                                     source.native()};
    auto argv = c_strings(args);
    pid_t pid = -1;
    int err = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    if (err != 0)
        return std::unexpected(errno_text(err));
    int status = 0;
    reap(pid, status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace orvi::sys
