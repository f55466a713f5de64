# orvi_module(NAME [DEPS lib...]): the static library orvi_NAME from src/NAME/*.cpp.
# Headers sit beside their sources and are included as "NAME/file.h".
function(orvi_module name)
    cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
    add_library(orvi_${name} STATIC ${sources})
    target_include_directories(orvi_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(orvi_${name} PUBLIC ${M_DEPS})
    set_property(GLOBAL APPEND PROPERTY ORVI_MODULES orvi_${name})
endfunction()

# orvi_test(NAME SOURCES... [LIBS lib...]): a GoogleTest executable whose cases CTest runs one by one.
# A test that needs a scripted platform lists orvi_sys_fake among its LIBS: its object files are
# linked whole, so they take the place of the real facility they implement.
function(orvi_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${T_LIBS} orvi_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES}
        DISCOVERY_TIMEOUT 60)
endfunction()

# orvi_absent_module(NAME): in the Windows build, a module that is not part of it yet. When
# src/NAME/absent/ holds stand-ins, orvi_NAME is made of them alone, so that its callers link.
function(orvi_absent_module name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/absent/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_library(orvi_${name} STATIC ${sources})
    target_include_directories(orvi_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(orvi_${name} PUBLIC orvi_base fmt::fmt)
    set_property(GLOBAL APPEND PROPERTY ORVI_MODULES orvi_${name})
endfunction()
