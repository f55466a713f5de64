orvi_fuzz(data_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data_file_fuzz.cpp LIBS orvi_data)
