# Runs one fuzz target for a while: cmake -DFUZZER=exe -DNAME=fuzz_x
#   -DSECONDS=n -DSEED_DIR=dir -DWORK_DIR=dir -P run_fuzz.cmake
string(REGEX REPLACE "^fuzz_" "" short "${NAME}")
set(work "${WORK_DIR}/corpus/${short}")
set(artifacts "${WORK_DIR}/artifacts")
file(MAKE_DIRECTORY "${work}" "${artifacts}")

set(seeds)
foreach(dir "${SEED_DIR}/${short}" "${SEED_DIR}/${NAME}")
  if(IS_DIRECTORY "${dir}")
    list(APPEND seeds "${dir}")
  endif()
endforeach()
list(REMOVE_DUPLICATES seeds)

message(STATUS "${NAME}: ${SECONDS} s, seeds: ${seeds}")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10 -print_final_stats=1
          -artifact_prefix=${artifacts}/${NAME}- "${work}" ${seeds}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME} found a failure (status ${rc}); inputs in ${artifacts}")
endif()
