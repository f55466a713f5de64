# bench_pdf_view: the viewer's page rendering against pdftoppm, and its memory while scrolling.
add_executable(bench_pdf_view ${CMAKE_CURRENT_LIST_DIR}/pdf_view.cpp)
target_link_libraries(bench_pdf_view PRIVATE orvi_bench_support orvi_pdfview qpdf::libqpdf fmt::fmt)
