# Fails when EXE, stripped as a release packs it, is larger than LIMIT bytes.
# Usage: cmake -DSTRIP=... -DEXE=... -DOUT=... -DLIMIT=... -P check_shipped_size.cmake
execute_process(COMMAND ${STRIP} -o ${OUT} ${EXE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "FAIL: ${STRIP} could not strip ${EXE}")
endif()
file(SIZE ${OUT} size)
if(size GREATER LIMIT)
    message(FATAL_ERROR "FAIL: ${EXE} is ${size} bytes stripped, over its limit of ${LIMIT}: see "
        "what its link takes from the C++ runtime (the toolchain's nm -C on the unstripped exe)")
endif()
message(STATUS "${EXE}: ${size} bytes stripped, limit ${LIMIT}")
