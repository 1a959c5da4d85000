# Each subsystem folder holds its logic (plain C++) and its windows (frm*.cpp, ui/).
# Sources are found by glob so that a new module needs no edit of a shared list.

# kesrow_logic_library(NAME DIR DEPS...): the logic of DIR, without its windows.
function(kesrow_logic_library name dir)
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
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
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
