// The Linux entry of the wire peer: arguments are the bytes of the command line.

#include "net/wire_peer.h"

int main(int argc, char** argv) {
    return orvi::testing::wire_peer_main(std::vector<std::string>(argv, argv + argc));
}
