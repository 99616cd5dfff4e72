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

# zolto_add_test(NAME [DEPS dep...] [SOURCES file...] [EXCLUDE subdir...] [LABEL label] [SERIAL])
# One GoogleTest executable per tests/<NAME> folder, every .cpp below it (or the SOURCES given) but
# those in the EXCLUDE subfolders, run through CTest and labelled NAME (or LABEL). gtest_discover_tests
# cannot pass a list of labels, so a test that needs another label (the sound-server tests are
# "device") gets an executable of its own; SERIAL runs its tests alone.
function(zolto_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "LABEL" "DEPS;SOURCES;EXCLUDE" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    foreach(dir ${ARG_EXCLUDE})
      list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
    endforeach()
  endif()
  if(NOT sources)
    return()
  endif()
  set(label "${name}")
  if(ARG_LABEL)
    set(label "${ARG_LABEL}")
  endif()
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(test_${name} PRIVATE zolto::test_support ${ARG_DEPS})
  target_compile_definitions(test_${name} PRIVATE
    ZOLTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZOLTO_BUNDLE_DIR="${ZOLTO_BUNDLE_DIR}")
  # Discovery runs the binary at build time; the test main() picks the offscreen platform itself.
  gtest_discover_tests(test_${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${label}" RUN_SERIAL "${serial}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
