# Fails when the program names, among the libraries every start loads (its DT_NEEDED entries), one
# it is meant to load only at first use (the workbook writer and what that brings along) or not at
# all (libzip: packages are read by the program's own zip reader).
#   cmake -DREADELF=<readelf> -DPROGRAM=<executable> -P needed_libraries.cmake
set(loaded_on_use libxlsxwriter libcrypto libminizip libzip)

execute_process(COMMAND ${READELF} -d ${PROGRAM}
                OUTPUT_VARIABLE dynamic ERROR_VARIABLE problem RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} -d ${PROGRAM} failed: ${problem}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" entries "${dynamic}")
set(needed)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*\\[([^]]+)\\]$" "\\1" library "${entry}")
  list(APPEND needed ${library})
endforeach()
# Output this script does not understand must not pass for a clean list.
if(NOT needed MATCHES "(^|;)libQt6Core\\.so")
  message(FATAL_ERROR "No libQt6Core among the NEEDED entries of ${PROGRAM}:\n${dynamic}")
endif()

set(unwanted)
foreach(library IN LISTS needed)
  foreach(prefix IN LISTS loaded_on_use)
    if(library MATCHES "^${prefix}[.-]")
      list(APPEND unwanted ${library})
    endif()
  endforeach()
endforeach()
if(unwanted)
  message(FATAL_ERROR "${PROGRAM} links ${unwanted}, which it should load only at first use")
endif()
message(STATUS "Loaded at every start: ${needed}")
