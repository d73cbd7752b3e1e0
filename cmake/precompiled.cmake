# Precompiled headers: the standard library, glm and JSON headers nearly every source includes
# through ours, parsed once per build instead of once per source. Our targets reuse one header
# of the app's (tests one with GoogleTest added), so every target is built with the same flags.
# On by default for Debug builds (and the sanitizer preset), which spend their time parsing;
# optimised builds are left as a packager knows them.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(party_pch_default ON)
else()
  set(party_pch_default OFF)
endif()
option(PARTY_PCH "Precompile the common system headers" ${party_pch_default})

set(party_pch_headers <algorithm> <array> <chrono> <cmath> <cstdint> <cstring> <deque>
  <filesystem> <functional> <map> <memory> <optional> <set> <span> <string> <string_view>
  <unordered_map> <utility> <vector> <glm/glm.hpp> <glm/gtc/quaternion.hpp>
  <nlohmann/json.hpp>)

# A header's definitions (GoogleTest's among them) come from what it links.
function(party_pch_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS;LINK")
  set(src ${PROJECT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "")
  endif()
  add_library(${name} OBJECT ${src})
  target_precompile_headers(${name} PRIVATE ${arg_HEADERS})
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  party_warnings(${name})
endfunction()

# The target reuses the precompiled header: `TESTS` picks the one with GoogleTest.
function(party_precompiled target)
  if(NOT PARTY_PCH OR NOT PARTY_BUILD_APP)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "TESTS" "" "")
  if(arg_TESTS)
    if(NOT TARGET party_test_pch)
      party_pch_target(party_test_pch HEADERS ${party_pch_headers} <gtest/gtest.h>
        <gmock/gmock.h> LINK GTest::gtest GTest::gmock)
    endif()
    target_precompile_headers(${target} REUSE_FROM party_test_pch)
  else()
    if(NOT TARGET party_pch)
      party_pch_target(party_pch HEADERS ${party_pch_headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM party_pch)
  endif()
endfunction()
