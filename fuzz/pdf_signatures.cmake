# The signature check needs the PDF object model, which joins the fuzz build with it.
if(TARGET orvi_pdfsig)
    orvi_fuzz(pdf_signatures SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pdf_signatures_fuzz.cpp LIBS orvi_pdfsig)
endif()
