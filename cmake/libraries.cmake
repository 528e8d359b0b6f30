# Which libraries a test or benchmark may name. A subset build (TH_ONLY) leaves some of the tree's
# own th_ libraries out, and the tests that need them are skipped; any other name that is not a
# target is a typo, and the configure stops instead of dropping the test without a word.

# Every th_ library that some CMakeLists.txt under the given folders defines.
function(th_collect_libraries result)
  set(names "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE lists ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    foreach(list ${lists})
      file(STRINGS ${list} lines REGEX "add_library\\( *th_[A-Za-z0-9_]+")
      foreach(line ${lines})
        string(REGEX MATCH "add_library\\( *(th_[A-Za-z0-9_]+)" unused "${line}")
        list(APPEND names ${CMAKE_MATCH_1})
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${result} ${names} PARENT_SCOPE)
endfunction()

# Sets result to TRUE when every name after it is a target, FALSE when one is a th_ library this
# configuration leaves out; stops the configure on a name that nothing defines. `what` names the
# test or benchmark in the message.
function(th_libraries_present what result)
  set(present TRUE)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      continue()
    endif()
    if(TH_ONLY AND lib IN_LIST TH_ALL_LIBRARIES)
      set(present FALSE)
    else()
      message(FATAL_ERROR "${what} names the library ${lib}, which this build does not define (a typo?)")
    endif()
  endforeach()
  set(${result} ${present} PARENT_SCOPE)
endfunction()
