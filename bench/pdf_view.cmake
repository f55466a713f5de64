# bench_pdf_view: the viewer's page rendering against pdftoppm, and its memory while scrolling.
add_executable(bench_pdf_view ${CMAKE_CURRENT_LIST_DIR}/pdf_view.cpp)
target_link_libraries(bench_pdf_view PRIVATE orvi_bench_support qpdf::libqpdf fmt::fmt)
# The measured side: the viewer core alone, loading only the libraries it calls, as pdftoppm does
# (the modules' other dependencies, GTK's clipboard or the tray, are never used here).
add_executable(bench_pdf_view_child ${CMAKE_CURRENT_LIST_DIR}/pdf_view_child.cpp)
target_link_libraries(bench_pdf_view_child PRIVATE orvi_pdfview orvi_sys)
target_link_options(bench_pdf_view_child PRIVATE -Wl,--as-needed)
add_dependencies(bench_pdf_view bench_pdf_view_child)
