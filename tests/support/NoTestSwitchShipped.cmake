# cmake -DSHIPPED=<file> -DNAME=<switch> -DTESTED=<file> -P NoTestSwitchShipped.cmake
#
# A test switch lives in the tests' copies of the program, never in what
# ships: the shipped file must not hold the switch's name anywhere (reading
# it from the environment keeps the name as a literal), and the tests' copy
# that carries the switch must hold it, which shows that the scan finds the
# name where it is.
foreach(file IN ITEMS "${SHIPPED}" "${TESTED}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "\"${file}\" is not built")
  endif()
endforeach()
if(NOT NAME MATCHES "^[A-Z0-9_]+$")
  message(FATAL_ERROR "\"${NAME}\" is no switch name")
endif()
# grep answers 0 when the file holds the name, 1 when it does not, and more
# when it cannot read it.
function(holds file out)
  execute_process(COMMAND grep -q -a -F -e "${NAME}" "${file}" RESULT_VARIABLE status)
  if(status EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  elseif(status EQUAL 1)
    set(${out} FALSE PARENT_SCOPE)
  else()
    message(FATAL_ERROR "grep could not read \"${file}\": ${status}")
  endif()
endfunction()
holds("${TESTED}" in_tested)
holds("${SHIPPED}" in_shipped)
if(NOT in_tested)
  message(FATAL_ERROR "${TESTED}, the tests' copy with the switch, does not hold ${NAME}: the scan finds nothing")
endif()
if(in_shipped)
  message(FATAL_ERROR "${SHIPPED} holds the test switch ${NAME}")
endif()
message(STATUS "${NAME}: in ${TESTED}, not in ${SHIPPED}")
