// The Windows entry of the wire peer: the wide command line as UTF-8, so that Vietnamese texts and
// folder names reach the peer whole.

#include "net/wire_peer.h"

#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        int length = static_cast<int>(std::wcslen(argv[i]));
        int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], length, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], length, arg.data(), n, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    return orvi::testing::wire_peer_main(args);
}
