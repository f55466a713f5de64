# The signature check needs the PDF object model, so it is built in the GCC tree with it.
if(TARGET orvi_pdfsig)
    orvi_fuzz(pdf_signatures SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pdf_signatures_fuzz.cpp LIBS orvi_pdfsig GCC_TREE)
endif()
