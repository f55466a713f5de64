# 1 GiB uploaded and downloaded through the real share client against a loopback server that
# discards or serves bytes as fast as it can, in rounds alternating with the same HTTP client moving
# the same bytes plainly.
add_executable(bench_share_throughput ${CMAKE_CURRENT_SOURCE_DIR}/share_throughput.cpp)
target_link_libraries(bench_share_throughput PRIVATE orvi_share orvi_docs orvi_sys OpenSSL::Crypto)
