# zolto_add_library(NAME DEPS dep...)
# One static library per src/<NAME> folder. Sources are every .cpp below that folder, so adding a file
# needs no edit here; the link graph (DEPS) is the architecture and only goes down.
function(zolto_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(zolto_${name} STATIC ${sources})
  add_library(zolto::${name} ALIAS zolto_${name})
  target_include_directories(zolto_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(zolto_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# zolto_add_test(NAME DEPS dep...)
# One GoogleTest executable per tests/<NAME> folder, every .cpp in it, run through CTest and labelled
# NAME. gtest_discover_tests cannot pass a list of labels, so a test that needs another label (the
# sound-server tests are "device") gets an executable of its own.
function(zolto_add_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE zolto::test_support ${ARG_DEPS})
  target_compile_definitions(test_${name} PRIVATE
    ZOLTO_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    ZOLTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZOLTO_BUNDLE_DIR="${ZOLTO_BUNDLE_DIR}")
  # Discovery runs the binary at build time; the test main() picks the offscreen platform itself.
  gtest_discover_tests(test_${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${name}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
