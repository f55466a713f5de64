# The share blob reader with its metadata record, writing into a private folder.
orvi_fuzz(share_blob SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/share_blob_fuzz.cpp LIBS orvi_share)
