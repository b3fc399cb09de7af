# Embeds the files of the remote program as C++ constants (cmake -P):
#   -DQUOTED=NAME=FILE|NAME=FILE...  pieces that travel inside single quotes
#   -DPLAIN=NAME=FILE|...            pieces that do not
#   -DHEADER=out.h -DSOURCE=out.cpp -DNAMESPACE=ts::ssh::remote
# A file opens with a note of what it is; everything before its first empty
# line is that note and is not sent: the constant is the rest of the file,
# from that empty line on. The bytes go out as a char array, so no text of a
# file can end a literal early, and no compiler limit on literals applies.
# A single quote in a quoted file would end the quotes it travels in, a NUL
# would end the constant and a carriage return would reach sh: each fails
# the build, naming the file and line.
cmake_minimum_required(VERSION 3.25)

foreach(var QUOTED PLAIN HEADER SOURCE NAMESPACE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedRemote.cmake: -D${var}=... is missing")
  endif()
endforeach()

# The line of the first byte Byte (two hex digits) in Bytes ("xx," each), or 0.
function(line_of Bytes Byte Out)
  string(FIND ",${Bytes}" ",${Byte}," at)
  if(at LESS 0)
    set(${Out} 0 PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING ",${Bytes}" 0 ${at} before)
  string(REGEX MATCHALL "0a," breaks "${before}")
  list(LENGTH breaks n)
  math(EXPR n "${n} + 1")
  set(${Out} ${n} PARENT_SCOPE)
endfunction()

function(refuse File Bytes Byte What)
  line_of("${Bytes}" ${Byte} line)
  if(line GREATER 0)
    message(FATAL_ERROR "${File}:${line}: holds ${What}")
  endif()
endfunction()

set(declarations "")
set(definitions "")
string(REPLACE "|" ";" quoted "${QUOTED}")
string(REPLACE "|" ";" plain "${PLAIN}")
foreach(piece IN LISTS quoted plain)
  string(FIND "${piece}" "=" eq)
  string(SUBSTRING "${piece}" 0 ${eq} name)
  math(EXPR eq "${eq} + 1")
  string(SUBSTRING "${piece}" ${eq} -1 file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "(..)" "\\1," bytes "${hex}")

  refuse("${file}" "${bytes}" 00 "a NUL byte")
  refuse("${file}" "${bytes}" 0d "a carriage return")
  if(piece IN_LIST quoted)
    refuse("${file}" "${bytes}" 27 "a single quote, but it travels inside single quotes")
  endif()

  # The note: from the first byte, a "#", to the first empty line.
  string(FIND "${bytes}" "0a,0a," blank)
  if(NOT bytes MATCHES "^23," OR blank LESS 0)
    message(FATAL_ERROR "${file}:1: must open with a note in # lines and an empty line after it")
  endif()
  # Code above the empty line would vanish from the script without a word.
  string(SUBSTRING "${bytes}" 0 ${blank} note)
  string(REGEX MATCHALL "0a,..," starts "${note}")
  list(FILTER starts EXCLUDE REGEX "^0a,23,$")
  if(starts)
    message(FATAL_ERROR "${file}: its note, the lines before the first empty line, holds a line not beginning with #")
  endif()
  math(EXPR blank "${blank} + 3")
  string(SUBSTRING "${bytes}" ${blank} -1 bytes)

  string(LENGTH "${bytes}" size)
  math(EXPR size "${size} / 3 + 1")
  string(REGEX REPLACE "(..)," "'\\\\x\\1'," chars "${bytes}")
  # A line of the file to a line of the array.
  string(REPLACE "'\\x0a'," "'\\x0a',\n    " chars "${chars}")
  get_filename_component(shown "${file}" NAME)
  string(APPEND declarations "// ${shown}\nextern const char ${name}[${size}];\n")
  string(APPEND definitions "const char ${name}[${size}] = {\n    ${chars}'\\0'};\n\n")
endforeach()

get_filename_component(header_name "${HEADER}" NAME)
set(banner "// Made by EmbedRemote.cmake from the files of plugin/ts/ssh/remote/: do not edit.\n")
set(header_text "#pragma once\n${banner}\nnamespace ${NAMESPACE} {\n\n${declarations}\n} // namespace ${NAMESPACE}\n")
set(source_text "${banner}\n#include \"${header_name}\"\n\nnamespace ${NAMESPACE} {\n\n${definitions}} // namespace ${NAMESPACE}\n")
# Written only when changed: an unchanged header rebuilds nothing.
function(write_changed File Text)
  if(EXISTS "${File}")
    file(READ "${File}" old)
    if(old STREQUAL Text)
      return()
    endif()
  endif()
  file(WRITE "${File}" "${Text}")
endfunction()
write_changed("${HEADER}" "${header_text}")
write_changed("${SOURCE}" "${source_text}")
