# The LAN stream's frame reader over a real socket pair, and the parsers of the peer's lines,
# announcements and paths.
orvi_fuzz(lan_frames SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lan_frames_fuzz.cpp LIBS orvi_net)
orvi_fuzz(lan_lines SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lan_lines_fuzz.cpp LIBS orvi_net)
