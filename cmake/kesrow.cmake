# Each subsystem folder holds its logic (plain C++) and its windows (frm*.cpp, ui/).
# Sources are found by glob so that a new module needs no edit of a shared list.

# What the logic of a subsystem may link: the store, the message format and platform/core
# below it (and OpenSSL through them). The subsystems never call each other's logic; where
# one needs another, the piece moves down into store/ (mail/ for the message format) or goes
# through an interface the lower one owns.
set(KESROW_LOGIC_BASE kesrow_store kesrow_mail kesrow_core OpenSSL::Crypto)

# kesrow_logic_library(NAME DIR DEPS... [WINDOWLESS] [REFUSE headers...]): the logic of DIR,
# without its windows. DEPS come from KESROW_LOGIC_BASE; the build proves that the library
# needs nothing else (see kesrow_layer_check) and that its files include no Qt header and no
# header of a folder other than its own and those of DEPS (kesrow_include_check), nor one
# of REFUSE. A WINDOWLESS folder may hold no window at all (no frm* file, no ui/), so every
# file of it is checked.
function(kesrow_logic_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "WINDOWLESS" "" "REFUSE")
  set(deps ${arg_UNPARSED_ARGUMENTS})
  foreach(dep ${deps})
    if(NOT dep IN_LIST KESROW_LOGIC_BASE)
      message(FATAL_ERROR "${name} may link only ${KESROW_LOGIC_BASE}, not ${dep}")
    endif()
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/frm[A-Za-z0-9_]*\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
  else()
    add_library(${name} INTERFACE)
  endif()
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${deps})
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${deps})
    if(NOT KESROW_FUZZ)  # the fuzz build makes its targets only; the normal build checks
      kesrow_layer_check(${name})
    endif()
  endif()
  # The folders whose headers the library may include: its own and those of its DEPS.
  file(RELATIVE_PATH own ${PROJECT_SOURCE_DIR} ${dir})
  set(folders ${own})
  foreach(dep ${deps})
    if(TARGET ${dep})
      get_target_property(below ${dep} KESROW_FOLDERS)
      if(below)
        list(APPEND folders ${below})
      endif()
    endif()
  endforeach()
  set_property(TARGET ${name} PROPERTY KESROW_FOLDERS ${folders})
  kesrow_include_check(${name} ${dir} "${folders}" ${arg_WINDOWLESS} "${arg_REFUSE}")
endfunction()

# Links every object of NAME, and only the libraries NAME declares, into a program that is
# never run. A symbol that NAME's objects take from another subsystem or from the windows
# is undefined there, so the build fails.
function(kesrow_layer_check name)
  add_executable(${name}_layers ${PROJECT_SOURCE_DIR}/cmake/layer_check_main.cpp)
  target_link_libraries(${name}_layers PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
endfunction()

# Fails the build when a logic file of DIR (not a window's) includes a Qt header, a window's
# header, a header from outside FOLDERS or one of REFUSED; when WINDOWLESS, also when DIR
# holds a window.
function(kesrow_include_check name dir folders windowless refused)
  file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.inc ${dir}/ui/*)
  list(JOIN folders "|" folderText)
  list(JOIN refused "|" refusedText)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_includes.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DFOLDERS=${folderText} -DSTAMP=${stamp}
            -DWINDOWLESS=${windowless} -DREFUSED=${refusedText}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_logic_includes.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_logic_includes.cmake
    COMMENT "Checking the includes of ${name}" VERBATIM)
  add_custom_target(${name}_includes ALL DEPENDS ${stamp})
endfunction()

# The window classes of every subsystem folder (frm*.cpp and ui/*.cpp).
function(kesrow_window_sources out)
  set(all)
  foreach(dir store startup mainwin transfer viewer composer accessories)
    file(GLOB w CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${dir}/frm*.cpp ${PROJECT_SOURCE_DIR}/${dir}/ui/*.cpp)
    list(APPEND all ${w})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
