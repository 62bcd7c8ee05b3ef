# Flags and include paths shared by every piece of bare-metal code, on the chip and on the host.

# The headers below every layer: types, return codes and the platform seam. Each layer's
# library adds its own directory for the layers above it, so a header of a higher layer is
# found only where the link names that layer.
add_library(vanta_fw_headers INTERFACE)
target_include_directories(vanta_fw_headers INTERFACE ${CMAKE_SOURCE_DIR}/ssp/soc/inc)
# VantaPortTarget.h, the part of the platform seam each target defines: inline instructions on
# the chip, declarations of the model's functions on the host.
if(VANTA_TARGET STREQUAL "chip")
  target_include_directories(vanta_fw_headers INTERFACE ${CMAKE_SOURCE_DIR}/arch/include)
else()
  target_include_directories(vanta_fw_headers INTERFACE ${CMAKE_SOURCE_DIR}/sim/include)
endif()

# Float clock maths must give the same bits on both targets: no fused multiply-add.
set(VANTA_FW_COMMON_FLAGS -ffp-contract=off -fno-strict-aliasing)

function(vanta_firmware_target target)
  target_compile_options(${target} PRIVATE ${VANTA_FW_COMMON_FLAGS})
endfunction()

# Links a bare-metal program image at a fixed address into output_dir and writes its raw binary
# beside the ELF.
function(vanta_chip_image target load_addr linker_script output_dir)
  set_target_properties(${target} PROPERTIES SUFFIX ".elf" RUNTIME_OUTPUT_DIRECTORY ${output_dir})
  target_link_options(${target} PRIVATE -T${linker_script} -L${CMAKE_SOURCE_DIR}/arch
    -Wl,--defsym=VANTA_LOAD_ADDR=${load_addr}
    -Wl,--no-undefined -Wl,-Map=$<TARGET_FILE_DIR:${target}>/${target}.map)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${linker_script}
    ${CMAKE_SOURCE_DIR}/arch/VantaNoConstructors.ld)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${output_dir}/${target}.bin
    BYPRODUCTS ${output_dir}/${target}.bin
    COMMENT "raw image ${target}.bin")
endfunction()
