// A window that watches file drags as the island's does, for the drag test under Wine: 400 × 300
// pixels at (100, 100) of the desktop, cut to its top-left 200 × 100. It prints "ready" once the
// watch is registered, "over" and "not over" whenever window_files_dragged_over changes, and
// "drop PATH" for each file that GLFW's drop callback hands over (PATH as UTF-8). It ends after
// ten minutes at the latest.

#include "sys/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int wmain() {
    if (!glfwInit()) {
        say("no window system");
        return 1;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_FLOATING, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(400, 300, "Orvi drag target", nullptr, nullptr);
    if (!window) {
        say("no window");
        return 1;
    }
    glfwSetDropCallback(window, [](GLFWwindow*, int count, const char** paths) {
        for (int i = 0; i < count; ++i)
            say(std::string("drop ") + paths[i]);
    });
    orvi::sys::NativeWindow native{0, reinterpret_cast<std::uintptr_t>(glfwGetWin32Window(window))};
    orvi::sys::window_place(native, 100, 100, 400, 300);
    orvi::sys::window_set_region(native, 0, 0, 200, 100);
    {
        orvi::sys::FileDragWatch watch(native);
        say("ready");
        bool over = false;
        auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (std::chrono::steady_clock::now() < end && !glfwWindowShouldClose(window)) {
            glfwWaitEventsTimeout(0.5);
            bool now = orvi::sys::window_files_dragged_over(native);
            if (now != over)
                say(now ? "over" : "not over");
            over = now;
        }
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
