# Settings of the builds that packaging/release.sh makes, off otherwise.
#
# TOLMSG_RELEASE_BUILD: the same bytes from any checkout path and on any day,
#   and on Linux the hardening that distributions expect (stack protector,
#   fortified C library calls, full RELRO, immediate binding).
# TOLMSG_STATIC: statically linked programs, that run on any x86-64 Linux.
#
# Given here as options rather than on the command line: a path in
# CMAKE_CXX_FLAGS splits at a space, and CMAKE_EXE_LINKER_FLAGS given there
# replaces the Windows toolchain's -static.
option(TOLMSG_RELEASE_BUILD "Reproducible, hardened release build" OFF)
option(TOLMSG_STATIC "Link the programs statically" OFF)

if(TOLMSG_RELEASE_BUILD)
  # Sources and build tree appear as . and build in whatever the compiler
  # writes down, such as assertion messages.
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                      "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
  if(WIN32)
    # No link time in the PE header.
    add_link_options(LINKER:--no-insert-timestamp)
  else()
    # The fortified C library marks fread's result as one to use; the tool
    # checks the stream's error flag after reading instead.
    add_compile_options(-fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wno-unused-result)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
  endif()
endif()

if(TOLMSG_STATIC)
  add_link_options(-static)
endif()
