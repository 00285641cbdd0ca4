# Reads every #include of src/ and platform/ against the layer order and
# fails naming each file whose include reaches a folder that is not below it,
# or a file in no layer (a program file includes nothing of tests/ or bench/).
#   cmake -DSOURCE_DIR=<root> -DLAYERS=<table> -P check_layers.cmake
# LAYERS: "<folder>=<folder below>,<folder below>,...|<folder>=...", as
# CMakeLists.txt builds it from the libraries and their links.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "check_layers: SOURCE_DIR and LAYERS are needed")
endif()

string(REPLACE "|" ";" entries "${LAYERS}")
set(folders "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
  set(folder "${CMAKE_MATCH_1}")
  string(REPLACE "," ";" below "${CMAKE_MATCH_2}")
  list(APPEND folders "${folder}")
  set("below_${folder}" ${below})
endforeach()

# The layer folder a path (relative to the root) lies in; empty for none.
function(layer_of path out)
  set(found "")
  foreach(folder IN LISTS folders)
    if(path MATCHES "^${folder}/")
      set(found "${folder}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The names a file's #include directives give, read as the compiler reads
# them: continued lines joined, each comment one space, a directive only
# where its # is the first thing on a line.
string(ASCII 1 mark_open)
string(ASCII 2 mark_close)
function(included_names path out)
  file(READ "${path}" text)
  string(REPLACE "\\\r\n" "" text "${text}")
  string(REPLACE "\\\n" "" text "${text}")
  # Literals and comments are marked in one pass, so that a quote inside a
  # comment or a comment sign inside a literal is no start; then the marked
  # comments (they begin with /) go.
  string(REGEX REPLACE
    "(\"[^\"\\\\\n]*(\\\\.[^\"\\\\\n]*)*\"|'[^'\\\\\n]*(\\\\.[^'\\\\\n]*)*'|/\\*[^*]*\\*+([^*/][^*]*\\*+)*/|//[^\n]*)"
    "${mark_open}\\1${mark_close}" text "${text}")
  string(REGEX REPLACE "${mark_open}/[^${mark_close}]*${mark_close}" " " text "${text}")
  string(REPLACE "${mark_open}" "" text "${text}")
  string(REPLACE "${mark_close}" "" text "${text}")
  string(REGEX MATCHALL "(^|\n)[ \t\r]*#[ \t]*include[ \t]*(\"[^\"\n]*\"|<[^>\n]*>)" directives "${text}")
  set(names "")
  foreach(directive IN LISTS directives)
    string(REGEX MATCH "[\"<]([^\">]*)[\">]$" _ "${directive}")
    list(APPEND names "${CMAKE_MATCH_1}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

set(problems "")
set(checked 0)
# Every source and header by its ending; a file of another ending is read
# when a program file includes it.
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*" "${SOURCE_DIR}/platform/*")
list(FILTER sources INCLUDE REGEX "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl|ipp|tpp|txx)$")
list(LENGTH sources count)
set(index 0)
while(index LESS count)
  list(GET sources ${index} file)
  math(EXPR index "${index} + 1")
  layer_of("${file}" from)
  if(from STREQUAL "")
    list(APPEND problems "${file}: in no layer, put it in one of the folders of the layer order (README: Layout)")
    continue()
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  included_names("${SOURCE_DIR}/${file}" names)
  foreach(included IN LISTS names)
    # Where the compiler would find it: beside the file, then below src/,
    # then below the root. A name that is not there (yet) still lies in the
    # repository when its folder does.
    set(target "")
    foreach(candidate "${dir}/${included}" "src/${included}" "${included}")
      if(EXISTS "${SOURCE_DIR}/${candidate}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${candidate}")
        file(REAL_PATH "${SOURCE_DIR}/${candidate}" real)
        file(RELATIVE_PATH target "${SOURCE_DIR}" "${real}")
        break()
      endif()
    endforeach()
    if(target STREQUAL "" AND included MATCHES "^[^./][^/]*/")
      foreach(candidate "src/${included}" "${included}")
        get_filename_component(candidate_dir "${candidate}" DIRECTORY)
        if(IS_DIRECTORY "${SOURCE_DIR}/${candidate_dir}")
          set(target "${candidate}")
          break()
        endif()
      endforeach()
    endif()
    if(target STREQUAL "")
      continue()  # the system's or a library's
    endif()
    layer_of("${target}" to)
    if(to STREQUAL "")
      list(APPEND problems "${file}: #include \"${included}\" reaches ${target}, which is in no layer: a program file includes only files of the layer order, nothing of tests/ or bench/ (README: Layout)")
      continue()
    endif()
    if(EXISTS "${SOURCE_DIR}/${target}" AND NOT target IN_LIST sources)
      list(APPEND sources "${target}")
      math(EXPR count "${count} + 1")
    endif()
    if(to STREQUAL from)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    if(NOT to IN_LIST "below_${from}")
      string(REPLACE ";" ", " below "${below_${from}}")
      if(below STREQUAL "")
        set(below "nothing")
      endif()
      list(APPEND problems "${file}: #include \"${included}\" reaches ${to}, which is not below ${from} in the layer order (below it: ${below})")
    endif()
  endforeach()
endwhile()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "Includes against the layer order:\n${text}")
endif()
message(STATUS "layer order: ${checked} includes between folders, none upward")
