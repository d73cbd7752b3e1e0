# Warnings for our own targets only; errors where PARTY_WERROR is on (the presets and CI).
function(party_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    -Wno-missing-field-initializers)
  if(PARTY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library of the current folder:
#   party_library(name SOURCES a.cpp b.cpp)    the sources named
#   party_library(name [EXCLUDING lib...])     every .cpp under the folder but those of the
#                                              libraries named, which it then links
# A folder splits off a small library that needs less than the rest (what a server links).
function(party_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;EXCLUDING")
  if(arg_SOURCES)
    list(TRANSFORM arg_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE srcs)
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(lib ${arg_EXCLUDING})
      get_target_property(lib_srcs ${lib} SOURCES)
      list(REMOVE_ITEM srcs ${lib_srcs})
    endforeach()
  endif()
  if(NOT srcs)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(srcs ${empty})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  party_warnings(${name})
  party_precompiled(${name})
  if(arg_EXCLUDING)
    target_link_libraries(${name} PUBLIC ${arg_EXCLUDING})
  endif()
endfunction()
