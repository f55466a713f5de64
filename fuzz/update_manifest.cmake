orvi_fuzz(update_manifest
          SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/update_manifest_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/update/update_manifest.cpp
                  ${CMAKE_SOURCE_DIR}/src/update/update_text.cpp
          LIBS orvi_base OpenSSL::Crypto nlohmann_json::nlohmann_json)
# The target is made in the clang tree only.
if(TARGET fuzz_update_manifest)
    target_include_directories(fuzz_update_manifest PRIVATE ${CMAKE_SOURCE_DIR}/src)
endif()
