# Runs one automation script in a fresh data folder and checks its exit status and output; then the
# script's ".after" part, when there is one, on the same data folder, as the app would after a relaunch.
# A script ending in "crash" must be killed by it, with no failure before.
# A first line "# seed: N" runs the script with --seed N (default 1); the ".after" part keeps the
# script's seed unless its own first line names another. With WINDOW (the path of xvfb-run) the script
# runs in a window of the desktop front end instead, without --headless and without a seed.
function(read_seed file out)
  file(STRINGS ${file} first LIMIT_COUNT 1)
  if(first MATCHES "^#[ \t]*seed:[ \t]*([0-9]+)[ \t]*$")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE ${DATA})
string(REGEX REPLACE "\\.script$" "" base ${SCRIPT})
set(seed 1)
foreach(part "" ".after")
  set(file "${base}${part}.script")
  if(NOT EXISTS ${file})
    continue()
  endif()
  read_seed(${file} seed)
  if(WINDOW)
    # The desktop front end in a real window on a virtual display; the desktop draws its own seed.
    execute_process(COMMAND ${WINDOW} -a -s "-screen 0 1280x720x24" ${BIN} --data-dir ${DATA} --script ${file}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  else()
    execute_process(COMMAND ${BIN} --headless --seed ${seed} --data-dir ${DATA} --script ${file}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  endif()
  message("${out}")
  # A script that ends with "crash" is killed on purpose: it passes when nothing before failed.
  file(STRINGS ${file} crashes REGEX "^crash[ \t]*$")
  if(crashes)
    if(rc EQUAL 0 OR out MATCHES "(^|\n)(FAIL|ERROR) ")
      message(FATAL_ERROR "${file} was to be killed by its crash command; it exited with ${rc}")
    endif()
  elseif(NOT rc EQUAL 0)
    message(FATAL_ERROR "${file} exited with ${rc}")
  endif()
  if(EXISTS "${base}${part}.expected")
    file(READ "${base}${part}.expected" expected)
    if(NOT out STREQUAL expected)
      message(FATAL_ERROR "output differs from ${base}${part}.expected")
    endif()
  endif()
endforeach()

# NAME.sqlite.expected: the save file as the sqlite3 shell reads it after the whole run, every key.
if(EXISTS "${base}.sqlite.expected")
  find_program(SQLITE3 sqlite3 REQUIRED)
  execute_process(COMMAND ${SQLITE3} ${DATA}/save.db "select key, kind, ival, sval from kv order by key"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE rows)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sqlite3 could not read ${DATA}/save.db")
  endif()
  file(READ "${base}.sqlite.expected" expected)
  if(NOT rows STREQUAL expected)
    message("${rows}")
    message(FATAL_ERROR "the save file differs from ${base}.sqlite.expected")
  endif()
endif()
