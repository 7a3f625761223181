# Hardens the build as Debian hardens its own: PIE, full RELRO, a stack
# protector and fortified calls. Each is added only where the flags given
# (CXXFLAGS or CMAKE_CXX_FLAGS, LDFLAGS or CMAKE_EXE_LINKER_FLAGS, and
# those of the build type) choose nothing of its kind, so a packager's
# -D_FORTIFY_SOURCE=3, -fno-stack-protector or -O0 stays as given.
# ZAL_HARDENED lists what it added, which the tests look for in the
# programs: pie, stack_protector, relro and now.
string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
set(given_compile " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
set(given_link " ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${type}}")

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(ZAL_HARDENED pie)
if(NOT given_compile MATCHES " -f(no-)?stack-protector")
  add_compile_options(-fstack-protector-strong)
  list(APPEND ZAL_HARDENED stack_protector)
endif()
# Fortified calls need the optimiser: the last -O given decides, and
# without one the compiler does not optimise (a Debug build, say).
string(REGEX MATCHALL " -O[^ ]*" levels "${given_compile}")
list(POP_BACK levels level)
if(NOT given_compile MATCHES "_FORTIFY_SOURCE" AND level AND NOT level STREQUAL " -O0")
  # Some compilers fortify by default, at a level of their own.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
if(NOT given_link MATCHES "z,(no)?relro")
  add_link_options(-Wl,-z,relro)
  list(APPEND ZAL_HARDENED relro)
endif()
if(NOT given_link MATCHES "z,(now|lazy)")
  add_link_options(-Wl,-z,now)
  list(APPEND ZAL_HARDENED now)
endif()
