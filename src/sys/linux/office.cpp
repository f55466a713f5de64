#include "sys/office.h"

#include "resources/office_scripts.h"
#include "sys/linux/detached_spawn.h"
#include "sys/linux/file_uri.h"
#include "sys/linux/process_start.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvi::sys {

namespace fs = std::filesystem;

namespace {

// Debian's own interpreter: the uno module is installed for it only. It is named by its real path
// in argv[0] too (Python finds its installation from argv[0], searching PATH for a bare name, so a
// venv's or pyenv's python3 earlier on PATH would otherwise lend it its library path) and runs
// isolated (-I: no PYTHON* variables, no user site folder, no current folder on its path).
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
    std::vector<std::pair<std::string, std::string>> set = {
        {"ORVI_KIND", job.kind},
        {"ORVI_IN", joined_script_inputs(job)},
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

} // namespace

std::expected<OfficeScript, std::string> OfficeScript::start(const OfficeScriptJob& job) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::unexpected(errno_text(errno));
    fcntl(fds[0], F_SETFL, O_NONBLOCK);

    // A process group of its own: terminate() stops the script and whatever it started.
    using linux_desktop::ChildStream;
    auto pid = linux_desktop::start_process(
        {python_program,
         {python_program, "-I", "-c", std::string(resources::office_automation_python)},
         script_environment(job),
         linux_desktop::ChildGroup::Own,
         {ChildStream::ours(), ChildStream::null(), ChildStream::descriptor(fds[1])}});
    ::close(fds[1]);
    if (!pid) {
        ::close(fds[0]);
        return std::unexpected(pid.error());
    }
    OfficeScript script;
    script.m_process = *pid;
    script.m_error_pipe = fds[0];
    auto stat = read_proc_stat(*pid);
    script.m_started = stat ? stat->start_ticks : 0;
    return script;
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
    linux_desktop::wait_for_exit(static_cast<pid_t>(m_process));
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

std::expected<LibreOfficeRun, std::string> run_libreoffice_to_pdf(const fs::path& program, const fs::path& work_dir,
                                                                  const fs::path& source) {
    // LibreOffice reads a path given on its command line as text: it opens the source through a
    // link with a plain name, so any file name in any encoding converts, and names the PDF after
    // the link.
    std::error_code ec;
    fs::path temp = work_dir / "tmp", out = work_dir / "out";
    fs::create_directory(temp, ec);
    if (!ec)
        fs::create_directory(out, ec);
    fs::path link = work_dir / "source";
    link += source.extension();
    if (!ec)
        fs::create_symlink(fs::absolute(source, ec), link, ec);
    if (ec)
        return std::unexpected(ec.message());

    // Our environment, with the office's temporary files (its lu*.tmp folders) in the work folder.
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (!std::string_view(*e).starts_with("TMPDIR="))
            env.emplace_back(*e);
    env.push_back("TMPDIR=" + temp.native());

    using linux_desktop::ChildStream;
    auto pid = linux_desktop::start_process(
        {program,
         {program.native(), "-env:UserInstallation=" + linux_desktop::file_uri(work_dir / "profile"),
          "--headless", "--convert-to", "pdf", "--outdir", out.native(), link.native()},
         std::move(env),
         linux_desktop::ChildGroup::Own,
         {ChildStream::null(), ChildStream::null(), ChildStream::null()},
         linux_desktop::ParentDeath::Terminate});
    if (!pid)
        return std::unexpected(pid.error());
    int status = linux_desktop::wait_for_exit(*pid);
    return LibreOfficeRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out / "source.pdf"};
}

} // namespace orvi::sys
