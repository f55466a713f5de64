// bench_startup: how long the island takes from its start to its window on screen, next to a bare
// GLFW + OpenGL window started the same way, rounds interleaved, medians and their ratio.
//
//   bench_startup PATH-TO-ORVI [ROUNDS]   (needs DISPLAY; bench/startup.sh gives it a private one)
//   bench_startup --bare-window           (the peer: one window with the island's hints, one frame)
//
// Both sides are started as processes by fork and exec and timed from the fork to the X server's
// MapNotify of a top-level window: the island keeps its window unmapped until its first frame has
// placed it, so the map is the moment the user sees it.

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int bare_window() {
    if (!glfwInit())
        return 1;
    // The island's own window hints: transparent, undecorated, always on top, GL 3.3 core.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_FLOATING, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(660, 440, "bare", nullptr, nullptr);
    if (!window)
        return 1;
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glfwSwapBuffers(window);
    glfwShowWindow(window);
    while (!glfwWindowShouldClose(window))
        glfwWaitEvents();
    return 0;
}

// Starts `argv` and returns the milliseconds until a top-level window is mapped, or none when the
// child ends first or nothing is mapped within `limit`.
std::optional<double> time_to_map(Display* display, const std::vector<std::string>& args,
                                  std::chrono::seconds limit) {
    // Drop what earlier rounds left in the queue.
    XSync(display, True);
    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::optional<double> result;
    int fd = ConnectionNumber(display);
    while (!result && Clock::now() - start < limit) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                result = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
        }
        if (result)
            break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            child = -1;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 20);
    }
    if (child > 0) {
        kill(child, SIGTERM);
        for (int i = 0; i < 200 && waitpid(child, nullptr, WNOHANG) == 0; ++i)
            usleep(10000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return result;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--bare-window") == 0)
        return bare_window();
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup PATH-TO-ORVI [ROUNDS]\n");
        return 2;
    }
    int rounds = argc >= 3 ? std::atoi(argv[2]) : 10;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 2;
    self[n] = 0;
    std::vector<std::string> island{argv[1]}, bare{self, "--bare-window"};

    std::vector<double> ours, peer;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which side goes first, so neither always starts on warmer caches.
        for (int side = 0; side < 2; ++side) {
            bool island_turn = (side == 0) == (round % 2 == 0);
            auto ms = time_to_map(display, island_turn ? island : bare, std::chrono::seconds(30));
            if (!ms) {
                std::fprintf(stderr, "%s mapped no window\n", island_turn ? "the island" : "the bare window");
                return 1;
            }
            (island_turn ? ours : peer).push_back(*ms);
            std::printf("round %2d  %-11s %7.1f ms\n", round + 1, island_turn ? "island" : "bare window", *ms);
            std::fflush(stdout);
        }
    }
    double a = median(ours), b = median(peer);
    std::printf("start to window mapped, median of %d: island %.1f ms (%.1f–%.1f), bare GLFW + OpenGL window "
                "%.1f ms (%.1f–%.1f): %.2f×\n",
                rounds, a, *std::min_element(ours.begin(), ours.end()), *std::max_element(ours.begin(), ours.end()),
                b, *std::min_element(peer.begin(), peer.end()), *std::max_element(peer.begin(), peer.end()), a / b);
    std::printf("target: at most 1.5×\n");
    return 0;
}
