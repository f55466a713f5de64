# bench_image_tools: "Nén ảnh" against vips thumbnail and "PDF sang ảnh" against pdftoppm, on inputs
# made in the same run.
add_executable(bench_image_tools ${CMAKE_CURRENT_LIST_DIR}/image_tools.cpp)
target_link_libraries(bench_image_tools PRIVATE orvi_bench_support orvi_docs qpdf::libqpdf fmt::fmt PkgConfig::VIPS)
