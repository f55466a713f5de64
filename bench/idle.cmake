# The island at rest: CPU seconds, wake-ups of every thread and memory over 30 idle seconds, next
# to an idle xmessage on the same private X server. Run by hand: cmake --build build/release --target bench_idle
add_custom_target(bench_idle
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/idle.sh $<TARGET_FILE:orvi>
    DEPENDS orvi
    USES_TERMINAL
    COMMENT "Idle island against an idle X client")
