# The warnings every piece of code is built with, tests included. VANTA_WERROR turns them into
# errors (tools/test-all.sh, and so CI, builds that way).
option(VANTA_WERROR "Treat warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wshadow -Wformat=2)
if(VANTA_TARGET STREQUAL "chip")
  # The chip faults on misaligned accesses to device memory and with the MMU off.
  add_compile_options(-Wcast-align)
elseif(VANTA_TARGET STREQUAL "armhf")
  # Notes about a parameter-passing change of GCC 7.1 that concerns no code built here.
  add_compile_options(-Wno-psabi)
endif()
if(VANTA_WERROR)
  add_compile_options(-Werror)
endif()
