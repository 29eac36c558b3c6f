# Runs each fuzz target for a while:
#   cmake -DFUZZERS=exe1,exe2 -DSECONDS=n -DSEED_DIR=dir -DWORK_DIR=dir -P run_fuzz.cmake
string(REPLACE "," ";" fuzzers "${FUZZERS}")
set(artifacts "${WORK_DIR}/artifacts")
file(MAKE_DIRECTORY "${artifacts}")
set(failed)

foreach(fuzzer ${fuzzers})
  get_filename_component(name "${fuzzer}" NAME)
  string(REGEX REPLACE "^fuzz_" "" short "${name}")
  set(work "${WORK_DIR}/corpus/${short}")
  file(MAKE_DIRECTORY "${work}")
  set(seeds)
  foreach(dir "${SEED_DIR}/${short}" "${SEED_DIR}/${name}")
    if(IS_DIRECTORY "${dir}")
      list(APPEND seeds "${dir}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES seeds)

  message(STATUS "${name}: ${SECONDS} s, seeds: ${seeds}")
  execute_process(
    COMMAND "${fuzzer}" -max_total_time=${SECONDS} -timeout=10 -print_final_stats=1
            -artifact_prefix=${artifacts}/${name}- "${work}" ${seeds}
    OUTPUT_FILE "${WORK_DIR}/${name}.log" ERROR_FILE "${WORK_DIR}/${name}.log"
    RESULT_VARIABLE rc)
  file(STRINGS "${WORK_DIR}/${name}.log" summary REGEX "^(Done|stat::number_of_executed_units|SUMMARY)")
  message(STATUS "${name}: status ${rc} ${summary}")
  if(NOT rc EQUAL 0)
    list(APPEND failed ${name})
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "Fuzz targets that failed: ${failed} (logs in ${WORK_DIR}/<name>.log, inputs in ${artifacts})")
endif()
message(STATUS "Every fuzz target ran clean")
