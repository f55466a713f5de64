// The key exchange and the first frames against an independent implementation of the protocol
// (Python's `cryptography`), so that a mistake made the same way on both ends of our own code
// cannot pass: the peer derives the keys and the code itself and checks our frames byte for byte.

#include "secure/handshake.h"

#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <future>

namespace orvi {
namespace {

using namespace std::chrono_literals;

// The peer: connects to the port, runs the handshake in the role it is given, prints the code,
// checks the three frames we send against its own sealing of the expected plaintexts, and sends
// three frames of its own (the middle one empty) before it closes.
constexpr const char* peer_script = R"PY(
import socket, struct, sys
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

initiator = sys.argv[1] == "initiator"
sock = socket.create_connection(("127.0.0.1", int(sys.argv[2])))

def recv_exact(n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise SystemExit("closed early")
        data += chunk
    return data

private = X25519PrivateKey.generate()
public = private.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
sock.sendall(b"ORH1" + public)
hello = recv_exact(36)
assert hello[:4] == b"ORH1", hello[:4]
peer = hello[4:]
transcript = public + peer if initiator else peer + public
shared = private.exchange(X25519PublicKey.from_public_bytes(peer))

def derive(label, length):
    return HKDF(algorithm=hashes.SHA256(), length=length, salt=b"kodu-net-v2", info=label + transcript).derive(shared)

i2r, r2i, sas = derive(b"i2r", 32), derive(b"r2i", 32), derive(b"sas", 4)
n = int.from_bytes(sas, "big") % 1000000
print("CODE %03d %03d" % (n // 1000, n % 1000), flush=True)
ours = ChaCha20Poly1305(i2r if initiator else r2i)
theirs = ChaCha20Poly1305(r2i if initiator else i2r)

def nonce(counter):
    return b"\0\0\0\0" + struct.pack(">Q", counter)

def frame(aead, counter, plain):
    sealed = aead.encrypt(nonce(counter), plain, None)
    return struct.pack(">I", len(sealed)) + sealed

bulk = bytes(i % 251 for i in range(70000))
expected = ["xin chào từ Orvi".encode(), bulk[:65536], bulk[65536:]]
for counter, plain in enumerate(expected):
    length = recv_exact(4)
    got = length + recv_exact(struct.unpack(">I", length)[0])
    want = frame(theirs, counter, plain)
    print("FRAME %d %s" % (counter, "OK" if got == want else "MISMATCH " + got[:24].hex() + " " + want[:24].hex()), flush=True)

for counter, plain in enumerate(["chào lại".encode(), b"", "hết".encode()]):
    sock.sendall(frame(ours, counter, plain))
sock.close()
print("DONE", flush=True)
)PY";

bool have_cryptography() {
    return testing::run({"python3", "-c", "import cryptography.hazmat.primitives.ciphers.aead"}).exit_code ==
           0;
}

std::string read_text(SecureReader& reader) {
    std::uint8_t buf[256];
    auto n = secure_read(reader, buf);
    if (!n)
        return "error: " + n.error();
    return std::string(reinterpret_cast<const char*>(buf), *n);
}

TEST(LanKnownAnswer, KeysCodeAndFramesMatchAnIndependentPeerInBothRoles) {
    if (!have_cryptography())
        GTEST_SKIP() << "python3 with the cryptography package is not installed";
    testing::TempDir dir;
    testing::write_file(dir / "peer.py", peer_script);
    for (bool we_initiate : {true, false}) {
        auto listener = sys::TcpListener::bind({sys::IpAddress::v4(127, 0, 0, 1), 0}, 1);
        ASSERT_TRUE(listener) << listener.error();
        testing::ChildProcess peer({"python3", (dir / "peer.py").string(),
                                    we_initiate ? "responder" : "initiator",
                                    std::to_string(listener->local_port())});
        auto accepted = listener->accept();
        ASSERT_TRUE(accepted) << accepted.error();
        ASSERT_TRUE(accepted->set_read_timeout(60s));
        auto channel = lan_handshake(std::move(*accepted), we_initiate);
        ASSERT_TRUE(channel) << channel.error() << "\n" << peer.err();

        std::string bulk(70000, '\0');
        for (std::size_t i = 0; i < bulk.size(); ++i)
            bulk[i] = static_cast<char>(i % 251);
        ASSERT_TRUE(secure_write_all(channel->writer, std::string("xin chào từ Orvi")));
        ASSERT_TRUE(flush_pending(channel->writer));
        ASSERT_TRUE(secure_write_all(channel->writer, bulk));
        ASSERT_TRUE(flush_pending(channel->writer));

        EXPECT_EQ(read_text(channel->reader), "chào lại");
        EXPECT_EQ(read_text(channel->reader), "hết") << "an empty frame is skipped";
        std::uint8_t end[8];
        auto last = secure_read(channel->reader, end);
        ASSERT_TRUE(last) << last.error();
        EXPECT_EQ(*last, 0u) << "the peer closed after a whole frame";

        ASSERT_EQ(peer.wait_for(60s), 0) << peer.err();
        EXPECT_EQ(peer.out(), "CODE " + channel->verify_code + "\nFRAME 0 OK\nFRAME 1 OK\nFRAME 2 OK\nDONE\n")
            << (we_initiate ? "we initiate" : "the peer initiates");
    }
}

} // namespace
} // namespace orvi
