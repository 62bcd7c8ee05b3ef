# Links a small object against an image's linker script twice: with only constant-initialised
# globals it must link, with a global that needs a constructor the link must fail on the
# script's own check.
#   -DCXX=compiler -DSCRIPT=linker script -DSCRIPT_DIR=its include directory
#   -DDEFSYMS=list of NAME=VALUE -DWORK=scratch directory
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/constant.cpp "extern \"C\" int table[2] = {1, 2};\nextern \"C\" void start(void) {}\n")
file(WRITE ${WORK}/dynamic.cpp
  "extern \"C\" int count(void);\nextern \"C\" int counted = count();\nextern \"C\" int count(void) { return 3; }\n"
  "extern \"C\" void start(void) {}\n")
set(link_flags -ffreestanding -fno-exceptions -fno-rtti -nostdlib -nostartfiles -static -T${SCRIPT} -L${SCRIPT_DIR})
foreach(sym ${DEFSYMS})
  list(APPEND link_flags -Wl,--defsym=${sym})
endforeach()

foreach(kind constant dynamic)
  execute_process(COMMAND ${CXX} -O2 ${link_flags} ${WORK}/${kind}.cpp -o ${WORK}/${kind}.elf
    RESULT_VARIABLE rc_${kind} OUTPUT_VARIABLE out_${kind} ERROR_VARIABLE out_${kind})
endforeach()
if(NOT rc_constant EQUAL 0)
  message(FATAL_ERROR "constant-initialised globals do not link:\n${out_constant}")
endif()
if(rc_dynamic EQUAL 0)
  message(FATAL_ERROR "a global with a constructor linked into ${SCRIPT}")
endif()
if(NOT out_dynamic MATCHES "the image has constructors")
  message(FATAL_ERROR "the link failed for another reason than the constructor check:\n${out_dynamic}")
endif()
