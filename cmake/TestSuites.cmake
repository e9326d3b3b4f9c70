# Run by CTest as it starts (a test include file): asks a test program for its
# suites and registers each suite as one test. A test program starts in a
# fraction of a second, but an instrumented one pays that for every process,
# so one process per suite instead of one per test halves a run's time.
#
# Expects PROGRAM, LABEL, TIMEOUT and WORKING_DIRECTORY; DEMO_HOME_SETUP names
# the suite that makes the demo-home template as a run starts (fixture
# DemoHome) and DEMO_HOME_USERS matches the suites that copy it (either empty);
# DESKTOP_SUITES matches the suites that run in a desktop session of their own
# (DESKTOP_SESSION, the script that makes one: an X display with a window
# manager and a tray).
if(NOT EXISTS "${PROGRAM}")
  add_test("${LABEL}_NOT_BUILT" "${PROGRAM}")
  return()
endif()
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60
                WORKING_DIRECTORY "${WORKING_DIRECTORY}")
if(NOT status EQUAL 0)
  # A program that cannot list its tests is a failure to see, not to skip.
  add_test("${LABEL}_LISTING" "${PROGRAM}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start at the margin and end with a dot (a parameterised
  # suite adds a comment after it); test lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(DESKTOP_SUITES AND suite MATCHES "${DESKTOP_SUITES}")
      add_test("${suite}" "${DESKTOP_SESSION}" "${PROGRAM}" "--gtest_filter=${suite}.*")
    else()
      add_test("${suite}" "${PROGRAM}" "--gtest_filter=${suite}.*")
    endif()
    # Every suite runs before the shared fixtures folder is taken down
    # (fixture TestFolders, see tests/CMakeLists.txt).
    set_tests_properties("${suite}" PROPERTIES
      LABELS "${LABEL}" TIMEOUT "${TIMEOUT}" WORKING_DIRECTORY "${WORKING_DIRECTORY}" FIXTURES_REQUIRED TestFolders)
    if(DEMO_HOME_SETUP AND suite STREQUAL DEMO_HOME_SETUP)
      # First and alone: the generator starts a process per file, which a
      # run's own load slows most, and the suites that wait for it are not
      # left for the end of the run.
      set_tests_properties("${suite}" PROPERTIES FIXTURES_SETUP DemoHome COST 1000 RUN_SERIAL TRUE)
    elseif(DEMO_HOME_USERS AND suite MATCHES "${DEMO_HOME_USERS}")
      set_tests_properties("${suite}" PROPERTIES FIXTURES_REQUIRED "DemoHome;TestFolders")
    endif()
  endif()
endforeach()
