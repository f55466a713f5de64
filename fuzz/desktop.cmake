# What other desktop programs hand the island: clipboard file lists and file URIs, autostart
# desktop entries and the user-dirs file.
orvi_fuzz(clipboard_files SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/clipboard_files_fuzz.cpp LIBS orvi_sys)
orvi_fuzz(desktop_files SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/desktop_files_fuzz.cpp LIBS orvi_sys)
orvi_fuzz(clipboard_image_size SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/clipboard_image_size_fuzz.cpp LIBS orvi_sys)
