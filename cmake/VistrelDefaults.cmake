# Compiler settings shared by every target of the project.

# Floating-point results must not depend on the optimiser: no contraction into FMA.
add_compile_options(-ffp-contract=off)

if(VISTREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VISTREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Applies the project's warning level to one target.
function(vistrel_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
  if(VISTREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    if(VISTREL_SANITIZE)
      # GCC 12 reports maybe-uninitialized inside libstdc++ (std::regex, std::function) once the
      # sanitizers instrument it; those are not our faults. The plain build keeps the error.
      target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
    endif()
  endif()
endfunction()

# A plain C++ library: must not link Qt. The check runs at generate time.
function(vistrel_check_no_qt target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(libs)
    foreach(lib IN LISTS libs)
      if(lib MATCHES "Qt")
        message(FATAL_ERROR "${target} is a plain C++ layer and must not link ${lib}")
      endif()
    endforeach()
  endif()
endfunction()

# A program that must start without loading Qt: fails at generate time when Qt is anywhere in what
# it links, directly or through the libraries it links (their link and interface link libraries).
# Call it once every target it reaches has been defined.
function(vistrel_check_no_qt_linked target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "Qt")
      message(FATAL_ERROR "${target} must start without Qt, but it links ${item}")
    endif()
    if(TARGET ${item})
      foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(type ${item} TYPE)
        get_target_property(imported ${item} IMPORTED)
        if(property STREQUAL "LINK_LIBRARIES" AND (imported OR type STREQUAL "INTERFACE_LIBRARY"))
          continue()
        endif()
        get_target_property(libs ${item} ${property})
        if(libs)
          list(APPEND pending ${libs})
        endif()
      endforeach()
    endif()
  endwhile()
endfunction()

# A lower floor must not include headers of the floors above it: fails at configure time when a
# source under DIR has an #include matching PATTERN (a regular expression on the included name).
function(vistrel_check_includes dir pattern)
  file(GLOB_RECURSE sources ${dir}/*.h ${dir}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      # The name keeps a leading '<' for system headers, so that a pattern can tell <Q...> apart.
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"?(<?[^\">]*).*$" "\\1" included "${line}")
      if(included MATCHES "^(${pattern})")
        file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${source})
        message(FATAL_ERROR "${where} includes ${included}: this floor must not use the floors above it")
      endif()
    endforeach()
  endforeach()
endfunction()

# Adds every immediate sub-folder that has a CMakeLists.txt, in name order, so that a new codec,
# tool or test family only needs a folder of its own.
function(vistrel_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
