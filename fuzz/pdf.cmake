# PDF loading as the document jobs do it: reading, parsing, the page-tree limits, copying pages
# and writing (GCC tree).
orvi_fuzz(pdf_jobs SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pdf_jobs_fuzz.cpp LIBS orvi_docs GCC_TREE)
