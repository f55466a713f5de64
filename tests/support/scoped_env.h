#pragma once
// Environment changes for the duration of one test, restored afterwards.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace orvi::testing {

#ifdef _WIN32
// The C library of Windows has no setenv: _putenv_s changes its copy and the process's own. It
// cannot hold an empty value, which it takes as removal.
inline int setenv(const char* name, const char* value, int) {
    return _putenv_s(name, value);
}
inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}
#else
using ::setenv;
using ::unsetenv;
#endif

class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv() {
        for (auto& [name, old] : m_saved) {
            if (old)
                orvi::testing::setenv(name.c_str(), old->c_str(), 1);
            else
                orvi::testing::unsetenv(name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            orvi::testing::setenv(name.c_str(), value->c_str(), 1);
        else
            orvi::testing::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace orvi::testing
