# The compiler cache, the linker and the form of the debug information: what
# makes builds and rebuilds fast. Each falls back to the plain tool when its
# program is missing, so a machine without ccache or mold still builds.
# docs/build.md describes the settings and their figures.

# ccache, unless the configuration names a launcher other than ccache. Paths
# under the checkout's root are hashed relative to it and the working folder
# is left out of the hash, so that any checkout of the same sources (a fresh
# clone in CI, another worktree) hits what another one compiled. The cache's
# folder and size stay ccache's own settings (CCACHE_DIR, max_size).
option(ZQ_CCACHE "Compile through ccache when it is installed" ON)
find_program(ZQ_CCACHE_PROGRAM ccache)
if(ZQ_CCACHE AND ZQ_CCACHE_PROGRAM AND
   (NOT CMAKE_CXX_COMPILER_LAUNCHER OR CMAKE_CXX_COMPILER_LAUNCHER MATCHES "(^|/)ccache$"))
  # The sloppiness lets the cache take compiles that use a precompiled header.
  set(launcher env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${ZQ_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
# Debug information names the sources relative to the checkout's root, as
# an object from the cache may have been compiled in another checkout.
add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)

# mold links the many test programs and shared libraries in a fraction of
# the default linker's time.
option(ZQ_MOLD "Link with mold when it is installed" ON)
include(CheckLinkerFlag)
if(ZQ_MOLD)
  check_linker_flag(CXX -fuse-ld=mold ZQ_LINKS_WITH_MOLD)
endif()
# ZQ_LINKER names the linker in use, for the rules that depend on it.
# --no-fork: by default mold returns while a child of it still holds the
# output mapped for writing, and a test program run at once to list its
# tests (gtest discovery after the link) then fails with "Text file busy".
# -z separate-loadable-segments: mold 1.10 can start the read-only-after-
# relocation range a few bytes before its page (a thread-local .tbss placed
# just below the writable segment), and the loader then refuses the program
# ("cannot apply additional memory protection after relocation"); whether a
# link hits it depends on section sizes, so on the checkout's path. Each
# segment on pages of its own keeps that range on the writable segment's.
if(ZQ_MOLD AND ZQ_LINKS_WITH_MOLD)
  add_link_options(-fuse-ld=mold LINKER:--no-fork LINKER:-z,separate-loadable-segments)
  set(ZQ_LINKER mold)
else()
  set(ZQ_LINKER default)
endif()

# A program is not relinked when only a shared library it links changed: it
# binds to the library when it loads. What it uses of the library comes
# through headers, whose change recompiles its own objects and so relinks it.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# Debug builds: `split` keeps the full information a debugger needs in .dwo
# files beside the objects, which the linker neither reads nor copies; a
# program with plain -g links several times slower. (No --gdb-index: mold's
# index leaves out template functions, which gdb then cannot find by name.)
# `lines` keeps line tables only (-g1), enough for the sanitizers' reports;
# `full` is the compiler's plain -g.
set(ZQ_DEBUG_INFO split CACHE STRING "Debug information of Debug builds: split, lines or full")
set_property(CACHE ZQ_DEBUG_INFO PROPERTY STRINGS split lines full)
if(ZQ_DEBUG_INFO STREQUAL "split")
  add_compile_options($<$<CONFIG:Debug>:-gsplit-dwarf>)
elseif(ZQ_DEBUG_INFO STREQUAL "lines")
  add_compile_options($<$<CONFIG:Debug>:-g1>)
elseif(NOT ZQ_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "ZQ_DEBUG_INFO is split, lines or full, not ${ZQ_DEBUG_INFO}")
endif()
