# cmake -DDIR=<folder> -DFOLDERS=<a|b|...> -DSTAMP=<file> [-DWINDOWLESS=ON]
#       -P check_logic_includes.cmake
# Fails when a logic file of DIR (its windows, frm*, and ui/ aside) includes a Qt header, a
# window's header (frm*) or a header of a folder outside FOLDERS (its own and the layers
# below it); touches STAMP otherwise. A WINDOWLESS folder holds no window at all: a frm* file
# or a ui/ folder in it fails too. Together with the link check this keeps header-only uses
# inside the layers too.
file(GLOB files ${DIR}/*.cpp ${DIR}/*.h ${DIR}/*.inc)
set(found)
if(WINDOWLESS)
  file(GLOB windows ${DIR}/frm* ${DIR}/ui)
  foreach(w ${windows})
    list(APPEND found "${w} (a window in a folder without windows)")
  endforeach()
else()
  list(FILTER files EXCLUDE REGEX "/frm[A-Za-z0-9_]*\\.(cpp|h)$")
endif()
string(REPLACE "|" ";" folders "${FOLDERS}")
list(APPEND folders resources)  # data compiled in, such as the string table
foreach(f ${files})
  file(STRINGS ${f} qt REGEX
       "^[ \t]*#[ \t]*include[ \t]*[<\"](Qt[A-Za-z0-9]*/|Q[A-Z][A-Za-z0-9]*[>\"]|q[a-z0-9_]+\\.h)")
  foreach(line ${qt})
    list(APPEND found "${f}: ${line} (Qt)")
  endforeach()
  file(STRINGS ${f} ours REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
  foreach(line ${ours})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    set(allowed FALSE)
    foreach(folder ${folders})
      string(FIND "${header}" "${folder}/" at)
      if(at EQUAL 0)
        set(allowed TRUE)
      endif()
    endforeach()
    if(NOT allowed)
      list(APPEND found "${f}: ${line} (another subsystem)")
    elseif(header MATCHES "(^|/)frm[A-Za-z0-9_]*\\.h$")
      list(APPEND found "${f}: ${line} (a window)")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  string(REPLACE ";" ", " shown "${folders}")
  if(WINDOWLESS)
    set(windows "${DIR} holds no windows")
  else()
    set(windows "windows belong in frm*.cpp or ui/")
  endif()
  message(FATAL_ERROR "Logic of ${DIR} may include the standard library, OpenSSL and "
          "${shown} only; ${windows}:\n  ${text}")
endif()
file(TOUCH ${STAMP})
