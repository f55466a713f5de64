# 1 GiB through the real LAN sender and receiver on loopback, next to the single-core
# ChaCha20-Poly1305 rate of the same OpenSSL.
add_executable(bench_lan_throughput ${CMAKE_CURRENT_SOURCE_DIR}/lan_throughput.cpp)
target_link_libraries(bench_lan_throughput PRIVATE orvi_net OpenSSL::Crypto)
