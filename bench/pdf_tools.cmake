# bench_pdf_tools: our compress and merge jobs against the qpdf tool on a corpus it generates.
add_executable(bench_pdf_tools ${CMAKE_CURRENT_LIST_DIR}/pdf_tools.cpp)
target_link_libraries(bench_pdf_tools PRIVATE orvi_bench_support orvi_docs qpdf::libqpdf fmt::fmt)
