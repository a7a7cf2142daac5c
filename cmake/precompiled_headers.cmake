# Precompiled headers: most of a build of this project is the compiler
# reading Qt's headers again for every source. Three precompiled sets, each
# made once by a small donor library and reused by every target of the
# folders it serves (a target's own sources stay as they are; the set is
# only included first). The sets stop at their layer: the core's set has no
# widgets, so a core source that reached for one still fails to build.
#
# The compiler checks that a precompiled set matches the source's options
# and definitions; where it does not, it reads the headers as usual, so a
# mismatch costs time, never correctness. The fuzz build (clang, coverage)
# does without.
option(KESTROVA_PRECOMPILED_HEADERS "Reuse precompiled Qt headers across targets" ON)

set(_kestrova_pch_dir ${CMAKE_CURRENT_LIST_DIR}/pch)

# The donor of a set: one empty source built with the options every user of
# the set shares. It links Qt Core only and sees the other modules' headers
# through their include folders, because the compiler refuses a set made
# with a definition its user lacks (each Qt module linked adds one).
function(_kestrova_pch_donor name header)
  add_library(kestrova_pch_${name} STATIC ${_kestrova_pch_dir}/empty.cpp)
  target_link_libraries(kestrova_pch_${name} PRIVATE Qt6::Core)
  foreach(module IN LISTS ARGN)
    target_include_directories(kestrova_pch_${name} SYSTEM PRIVATE
      $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_precompile_headers(kestrova_pch_${name} PRIVATE ${_kestrova_pch_dir}/${header})
  set_target_properties(kestrova_pch_${name} PROPERTIES AUTOMOC OFF)
endfunction()

# Every C++ target defined in `dir` and its sub-folders reuses the set made by `donor`.
function(_kestrova_pch_use dir donor)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    # Targets without Qt (plain C++ helpers of the tests, the Win32 helpers,
    # which link system libraries only) do without: the sets are Qt's headers.
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$"
       AND libraries MATCHES "(^|;)(Qt6::|kestrova_|robot_sim_)" AND NOT target MATCHES "^kestrova_pch_")
      target_precompile_headers(${target} REUSE_FROM kestrova_pch_${donor})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _kestrova_pch_use(${subdir} ${donor})
  endforeach()
endfunction()

function(kestrova_precompiled_headers)
  if(NOT KESTROVA_PRECOMPILED_HEADERS OR KESTROVA_FUZZ OR MSVC)
    return()
  endif()
  # Qt Test defines each test's source and build folder, for QFINDTESTDATA,
  # which no test here uses; folders that differ would make the tests' set
  # unusable outside one folder.
  set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
  set(core Network Concurrent)
  set(gui ${core} Gui Widgets)
  if(KESTROVA_WEBVIEW)
    list(APPEND gui WebEngineCore WebEngineWidgets)
  endif()
  _kestrova_pch_donor(core core.h ${core})
  _kestrova_pch_donor(gui gui.h ${gui})
  _kestrova_pch_donor(test test.h ${gui} Test)

  _kestrova_pch_use(${PROJECT_SOURCE_DIR}/src/platform core)
  _kestrova_pch_use(${PROJECT_SOURCE_DIR}/src/core core)
  if(NOT CMAKE_CROSSCOMPILING)
    _kestrova_pch_use(${PROJECT_SOURCE_DIR}/tools/robot-sim core)
  endif()
  _kestrova_pch_use(${PROJECT_SOURCE_DIR}/src/gui gui)
  _kestrova_pch_use(${PROJECT_SOURCE_DIR}/src/app gui)
  _kestrova_pch_use(${PROJECT_SOURCE_DIR}/tests test)
  if(KESTROVA_EXTRAS)
    _kestrova_pch_use(${PROJECT_SOURCE_DIR}/tools/screenshots gui)
    _kestrova_pch_use(${PROJECT_SOURCE_DIR}/tools/open-robot-page gui)
    _kestrova_pch_use(${PROJECT_SOURCE_DIR}/tools/images gui)
    _kestrova_pch_use(${PROJECT_SOURCE_DIR}/bench test)
  endif()
endfunction()
