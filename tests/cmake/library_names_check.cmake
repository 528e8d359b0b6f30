# A test that names a library of the tree left out by TH_ONLY is skipped; one that names a library
# nothing defines stops the configure. Run with -DTH_SOURCE=<source tree> -P; with -DNAME=... it only
# checks that one name (the part that must fail runs that way, in a child).
cmake_minimum_required(VERSION 3.25)
set(CMAKE_SOURCE_DIR ${TH_SOURCE})
include(${TH_SOURCE}/cmake/libraries.cmake)
th_collect_libraries(TH_ALL_LIBRARIES platform tests)
set(TH_ONLY platform/core)  # in a script no target exists: every library counts as left out

if(DEFINED NAME)
  th_libraries_present("test typo_test" present ${NAME})
  return()
endif()

foreach(lib th_core th_store th_app th_robust_process)
  if(NOT lib IN_LIST TH_ALL_LIBRARIES)
    message(FATAL_ERROR "${lib} was not found among the tree's libraries: ${TH_ALL_LIBRARIES}")
  endif()
endforeach()
th_libraries_present("test store_test" present th_store th_core)
if(present)
  message(FATAL_ERROR "a left-out library counted as present")
endif()

foreach(typo th_stroe GTest::gtset)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTH_SOURCE=${TH_SOURCE} -DNAME=${typo} -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "names the library ${typo},")
    message(FATAL_ERROR "the unknown library ${typo} did not stop the configure (status ${rc}): ${err}")
  endif()
endforeach()
message(STATUS "library names checked")
