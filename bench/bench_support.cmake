# Timing and child processes shared by the benchmarks.
add_library(orvi_bench_support STATIC ${CMAKE_CURRENT_LIST_DIR}/bench_support.cpp)
target_include_directories(orvi_bench_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
