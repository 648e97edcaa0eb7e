# Compiles SOURCE (syntax only) with the include directories INCLUDES ("|"-separated). Without
# MISSING it must compile; with MISSING it must fail, and on that header.
string(REPLACE "|" ";" include_list "${INCLUDES}")
set(include_flags)
foreach(dir IN LISTS include_list)
  list(APPEND include_flags "-I${dir}")
endforeach()
execute_process(COMMAND ${COMPILER} -std=c++20 -fPIC -fsyntax-only ${include_flags} ${SOURCE}
                RESULT_VARIABLE result
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT DEFINED MISSING)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${SOURCE} should compile and does not:\n${output}")
  endif()
  message(STATUS "compiles: ${SOURCE}")
elseif(result EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiles, but ${MISSING} should not be found from there")
else()
  string(FIND "${output}" "${MISSING}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SOURCE} fails, but not on ${MISSING}:\n${output}")
  endif()
  message(STATUS "refused as it should be: ${MISSING} from ${SOURCE}")
endif()
