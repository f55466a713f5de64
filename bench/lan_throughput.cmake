# The LAN transfer next to raw loopback TCP and OpenSSH, for one big file and many small ones.
add_executable(bench_lan_throughput ${CMAKE_CURRENT_SOURCE_DIR}/lan_throughput.cpp)
target_link_libraries(bench_lan_throughput PRIVATE orvi_bench_support orvi_net)
