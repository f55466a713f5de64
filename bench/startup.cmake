# bench_startup: start to window mapped, the island against a bare GLFW + OpenGL window. Run by hand:
# cmake --build build/release --target bench_start (or bench/startup.sh with both programs' paths).
if(NOT WIN32)
    add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
    target_link_libraries(bench_startup PRIVATE glfw OpenGL::GL PkgConfig::X11DEPS)
    add_custom_target(bench_start
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/startup.sh $<TARGET_FILE:bench_startup> $<TARGET_FILE:orvi>
        DEPENDS orvi bench_startup
        USES_TERMINAL
        COMMENT "Island start-up against a bare GLFW window")
endif()
