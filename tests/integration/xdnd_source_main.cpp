// An XDND drag of files from an X client, driven line by line on standard input, for tests of
// programs that are no X clients of ours (the Windows build under Wine):
//   orvi_xdnd_source PATH...   (on $DISPLAY)
// Commands: "enter WINDOW" (the id, decimal or 0x…), "position X Y" (root coordinates), "leave", "drop",
// "finish" (waits for the target's XdndFinished). Each is answered by a line: "ok", or for "finish"
// "finished" or "unfinished". The file list is served whenever the target asks, also between commands.

#include "support/xdnd_source.h"
#include "sys/linux/file_uri.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    const char* display = std::getenv("DISPLAY");
    if (!display || argc < 2) {
        std::cerr << "usage: DISPLAY=… orvi_xdnd_source PATH…\n";
        return 2;
    }
    std::vector<std::string> uris;
    for (int i = 1; i < argc; ++i)
        uris.push_back(orvi::sys::linux_desktop::file_uri(argv[i]));
    orvi::testing::FileDrag drag(display, uris);
    if (!drag.grabbed())
        std::cerr << "the pointer could not be grabbed\n";

    std::string pending;
    while (true) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {drag.connection(), POLLIN, 0}};
        poll(fds, 2, 50);
        drag.serve();
        if (!(fds[0].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[256];
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return 0;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::istringstream line(pending.substr(0, end));
            pending.erase(0, end + 1);
            std::string command;
            line >> command;
            std::string reply = "ok";
            if (command == "enter") {
                std::string window;
                line >> window;
                drag.enter(std::strtoul(window.c_str(), nullptr, 0));
            } else if (command == "position") {
                int x = 0, y = 0;
                line >> x >> y;
                drag.move_to(x, y);
                drag.position(x, y);
            } else if (command == "leave") {
                drag.leave();
            } else if (command == "drop") {
                drag.drop();
            } else if (command == "finish") {
                reply = drag.finish(30s) ? "finished" : "unfinished";
            } else {
                reply = "unknown command " + command;
            }
            std::cout << reply << std::endl;
        }
    }
}
