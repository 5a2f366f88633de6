# Hardening for the project's own builds: stack protector, fortified C library calls, stack
# clash and control-flow protection where the compiler has them, full RELRO with immediate
# binding, and position-independent executables. A builder that passes flags of its own
# decides alone; the sanitizer and fuzzing builds keep theirs.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(_tallow_builder_flags OFF)
foreach(_var CXXFLAGS CPPFLAGS LDFLAGS)
  if(NOT "$ENV{${_var}}" STREQUAL "")
    set(_tallow_builder_flags ON)
  endif()
endforeach()
if(NOT "${CMAKE_CXX_FLAGS}" STREQUAL "" OR NOT "${CMAKE_EXE_LINKER_FLAGS}" STREQUAL "")
  set(_tallow_builder_flags ON)
endif()

if(_tallow_builder_flags)
  set(_tallow_harden_default OFF)
else()
  set(_tallow_harden_default ON)
endif()
option(TALLOW_HARDEN "Harden the build (off by default when the builder passes its own flags)"
       ${_tallow_harden_default})

if(TALLOW_HARDEN AND NOT TALLOW_SANITIZE AND NOT TALLOW_FUZZ)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(_tallow_harden_flags -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  if(WIN32)
    # Windows probes every large stack frame itself (__chkstk), and its control-flow guard is
    # not the one -fcf-protection marks; MinGW's GCC 12 also fails on stack-clash probes in
    # functions with exception tables.
    set(_tallow_harden_flags -fstack-protector-strong)
    # The protector's checks come from libssp, linked in (no DLL more to ship).
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libssp.a
                    OUTPUT_VARIABLE _tallow_libssp OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS "${_tallow_libssp}")
      link_libraries(${_tallow_libssp})
    else()
      set(_tallow_harden_flags)
    endif()
  endif()
  foreach(_flag ${_tallow_harden_flags})
    string(MAKE_C_IDENTIFIER "TALLOW_HAS${_flag}" _have)
    check_cxx_compiler_flag(${_flag} ${_have})
    if(${_have})
      add_compile_options(${_flag})
    endif()
  endforeach()
  # Fortified calls need the optimiser; a build without it would only get a warning.
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  if(NOT WIN32)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
  endif()
endif()

# The build machine's folders stay out of the programs (debug information, file names in
# messages), so that two builds in different folders give the same bytes.
if(NOT TALLOW_SANITIZE AND NOT TALLOW_FUZZ)
  check_cxx_compiler_flag(-ffile-prefix-map=a=b TALLOW_HAS_FILE_PREFIX_MAP)
  if(TALLOW_HAS_FILE_PREFIX_MAP)
    # Without a trailing slash, so that the compiler's own folder (the build folder itself)
    # is mapped too; the last matching map wins, so the build folder, often inside the
    # sources, comes last.
    add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                        -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
  endif()
endif()
