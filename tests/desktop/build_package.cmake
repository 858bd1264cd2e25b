# Builds the Debian package from the build folder BUILD_DIR, replacing any older one.
file(GLOB old "${BUILD_DIR}/pelio_*.deb")
if(old)
  file(REMOVE ${old})
endif()
execute_process(COMMAND ${CPACK} -G DEB WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${rc}")
endif()
