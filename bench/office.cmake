# bench_office: ten Word files to PDF as the tools panel runs them (one job each, side by side)
# against ten sequential runs of LibreOffice's command line.
add_executable(bench_office ${CMAKE_CURRENT_LIST_DIR}/office.cpp)
target_link_libraries(bench_office PRIVATE orvi_bench_support orvi_docs fmt::fmt Threads::Threads)
