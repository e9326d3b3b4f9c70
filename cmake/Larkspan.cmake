# Shared build rules. Every subsystem folder is one static library named
# larkspan_<name>; its sources are the .cpp/.h files directly in the folder
# (subfolders are targets of their own). A folder with .qml files becomes a
# QML module too, with the URI given by QML_URI.

set(LARKSPAN_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

set(LARKSPAN_SANITIZER_FLAGS "")
if(LARKSPAN_SANITIZE)
  # Reports need only file and line: line tables cost a fraction of full
  # debug information to compile, store and link.
  set(LARKSPAN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer -g1)
endif()

# lld links the large instrumented test programs several times faster than
# the default linker; used when the machine has it (the setup script installs it).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld LARKSPAN_HAVE_LLD)
set(LARKSPAN_LINKER_FLAGS "")
if(LARKSPAN_HAVE_LLD)
  set(LARKSPAN_LINKER_FLAGS -fuse-ld=lld)
endif()

# Compiling QML to C++ gives faster bindings but is the slowest part of a
# build and its output is not reproducible (the compiler cache never hits it).
# Builds that exist to be tested keep byte code only; the behaviour is the same.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(LARKSPAN_QML_BYTECODE_DEFAULT ON)
else()
  set(LARKSPAN_QML_BYTECODE_DEFAULT OFF)
endif()
option(LARKSPAN_QML_BYTECODE_ONLY "Compile QML to byte code only, not to C++" ${LARKSPAN_QML_BYTECODE_DEFAULT})

# Paths inside the checkout are written relative to it into objects and debug
# information, so objects compiled in one checkout serve every other.
set(LARKSPAN_PATH_FLAGS -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)

function(larkspan_apply_flags target)
  target_compile_options(${target} PRIVATE ${LARKSPAN_WARNINGS} ${LARKSPAN_SANITIZER_FLAGS} ${LARKSPAN_PATH_FLAGS})
  target_link_options(${target} PRIVATE ${LARKSPAN_SANITIZER_FLAGS} ${LARKSPAN_LINKER_FLAGS})
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
  if(LARKSPAN_PCH AND NOT target STREQUAL "larkspan_pch" AND NOT target STREQUAL "larkspan_test_pch")
    target_precompile_headers(${target} REUSE_FROM ${LARKSPAN_PCH})
  endif()
endfunction()

# Qt Core and the standard library are parsed by nearly every source: one
# precompiled header holds them and every target reuses it (the tests reuse a
# second one that adds GoogleTest). Only headers every layer may include belong
# here; Qt Gui and Qt Quick stay out.
set(LARKSPAN_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstdint> <functional> <memory> <mutex> <optional>
  <utility> <variant> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QSet>
  <QString> <QStringList> <QVariant>)

function(larkspan_make_pch target)
  cmake_parse_arguments(ARG "" "" "HEADERS;LINKS" ${ARGN})
  add_library(${target} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  target_link_libraries(${target} PUBLIC Qt6::Core ${ARG_LINKS})
  larkspan_apply_flags(${target})
  target_precompile_headers(${target} PRIVATE ${LARKSPAN_PCH_HEADERS} ${ARG_HEADERS})
endfunction()

option(LARKSPAN_USE_PCH "Precompile the common Qt Core and standard headers" ON)
set(LARKSPAN_PCH "")
if(LARKSPAN_USE_PCH)
  larkspan_make_pch(larkspan_pch)
  set(LARKSPAN_PCH larkspan_pch)
endif()

# Sources are compiled in batches: one compiler run parses the Qt and standard
# headers, and instantiates their templates, once for several sources, which
# halves a full build. A batch is a generated file that includes its sources
# by paths relative to itself, so every checkout's batches are alike and hit
# the compiler cache. A source that cannot share a compiler run (it includes
# its own moc output or imports a static QML plugin, both one per run, or
# includes app/ProgramPlugins.h, which imports them all) is
# compiled alone. Names in an anonymous namespace must therefore be unique
# within a folder.
set(LARKSPAN_BATCH_SIZE 8 CACHE STRING "Sources compiled in one compiler run (1 compiles each alone)")

# larkspan_batch(<target> <sources>...): adds <sources> (.cpp and .h) to <target>.
function(larkspan_batch target)
  set(alone "")
  set(batched "")
  foreach(source IN LISTS ARGN)
    if(NOT source MATCHES "\\.cpp$")
      target_sources(${target} PRIVATE ${source})
      continue()
    endif()
    file(STRINGS ${source} own_run
         REGEX "^#include \".*\\.moc\"|^#include \"app/ProgramPlugins\\.h\"|^Q_IMPORT_QML_PLUGIN|^Q_IMPORT_PLUGIN")
    if(own_run OR LARKSPAN_BATCH_SIZE LESS_EQUAL 1)
      list(APPEND alone ${source})
    else()
      list(APPEND batched ${source})
    endif()
  endforeach()
  target_sources(${target} PRIVATE ${alone})
  if(NOT batched)
    return()
  endif()
  # The batched sources stay listed for AUTOMOC and editors, compiled only
  # through their batch.
  set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batched})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches)
  # Inside a batch every source is an included file, and the compiler takes a
  # test fixture in an anonymous namespace, used as a base, for a header's.
  set(batch_options -Wno-subobject-linkage)
  # Consecutive runs of LARKSPAN_BATCH_SIZE sources, the last one shorter.
  list(LENGTH batched count)
  set(index 0)
  set(first 0)
  while(first LESS count)
    list(SUBLIST batched ${first} ${LARKSPAN_BATCH_SIZE} members)
    set(content "")
    foreach(source IN LISTS members)
      file(RELATIVE_PATH relative ${dir} ${source})
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    set(batch ${dir}/batch_${index}.cpp)
    file(GENERATE OUTPUT ${batch} CONTENT "${content}")
    target_sources(${target} PRIVATE ${batch})
    set_source_files_properties(${batch} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${batch_options}")
    math(EXPR index "${index} + 1")
    math(EXPR first "${first} + ${LARKSPAN_BATCH_SIZE}")
  endwhile()
endfunction()

# larkspan_module(<name> [QML_URI <uri>] [LINKS <targets>...])
function(larkspan_module name)
  cmake_parse_arguments(ARG "" "QML_URI" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(target larkspan_${name})
  if(NOT sources AND NOT ARG_QML_URI)
    # A folder whose first files have not landed yet: an empty interface
    # target keeps its users linking.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
    return()
  endif()
  file(GLOB qml_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qml)
  file(GLOB resource_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/assets/*)
  if(ARG_QML_URI)
    qt_add_library(${target} STATIC)
    if(LARKSPAN_QML_BYTECODE_ONLY)
      set_target_properties(${target} PROPERTIES QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    endif()
    string(REPLACE "." "/" uri_path ${ARG_QML_URI})
    larkspan_batch(${target} ${sources})
    qt_add_qml_module(${target}
      URI ${ARG_QML_URI}
      OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${uri_path}
      VERSION 1.0
      QML_FILES ${qml_files}
      RESOURCES ${resource_files})
    larkspan_apply_flags(${target}plugin)
  else()
    add_library(${target} STATIC)
    larkspan_batch(${target} ${sources})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  larkspan_apply_flags(${target})
endfunction()

# larkspan_tests(<name> LINKS <targets>... [DEMO_HOME_SETUP <suite>] [DEMO_HOME_USERS <regex>]):
# one GoogleTest executable from every *.cpp in the calling folder, run through
# CTest suite by suite. The suite named DEMO_HOME_SETUP makes the run's demo-home
# template (the CTest fixture DemoHome); suites matching DEMO_HOME_USERS copy it
# and start after it.
function(larkspan_tests name)
  cmake_parse_arguments(ARG "" "DEMO_HOME_SETUP;DEMO_HOME_USERS;DESKTOP_SUITES" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(target tests_${name})
  if(NOT sources)
    return()
  endif()
  add_executable(${target})
  larkspan_batch(${target} ${sources})
  target_link_libraries(${target} PRIVATE larkspan_test_support ${ARG_LINKS})
  # Its suites end with the shared fixtures folder's removal (tests/CMakeLists.txt).
  add_dependencies(${target} larkspan_test_folders_removal)
  larkspan_apply_flags(${target})
  # Each test runs in a process of its own, so start-up is paid once per
  # test: a position-dependent program skips the million relocations that an
  # instrumented position-independent one applies as it loads.
  target_link_options(${target} PRIVATE -no-pie)
  # One CTest test per suite, registered as CTest starts (see TestSuites.cmake).
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${suites_file} CONTENT
"set(PROGRAM \"$<TARGET_FILE:${target}>\")
set(LABEL \"${name}\")
set(TIMEOUT 300)
set(WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
set(DEMO_HOME_SETUP \"${ARG_DEMO_HOME_SETUP}\")
set(DEMO_HOME_USERS \"${ARG_DEMO_HOME_USERS}\")
set(DESKTOP_SUITES \"${ARG_DESKTOP_SUITES}\")
set(DESKTOP_SESSION \"${PROJECT_SOURCE_DIR}/tests/support/desktop-session.sh\")
include(\"${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${suites_file})
endfunction()
