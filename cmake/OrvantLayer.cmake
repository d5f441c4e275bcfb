# The layers come from one table, cmake/Layers.txt: each line "name: lower layers" names a layer and the
# layers it may use. Read here into ORVANT_LAYER_ORDER (lowest first) and ORVANT_LAYER_USES_<name>; the
# table's known exceptions ("exception include A -> B") are uses still to be removed, and count here
# so that the build keeps working until they are (tests/layers/check_layers.py holds them to account).
set(ORVANT_LAYER_TABLE ${CMAKE_SOURCE_DIR}/cmake/Layers.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORVANT_LAYER_TABLE})
file(STRINGS ${ORVANT_LAYER_TABLE} orvant_table_lines REGEX "^(exception include )?[a-z0-9_]+( ->|:)")
set(ORVANT_LAYER_ORDER)
foreach(line IN LISTS orvant_table_lines)
  if(line MATCHES "^exception include ([a-z0-9_]+) -> ([a-z0-9_]+)")
    list(APPEND ORVANT_LAYER_USES_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  elseif(line MATCHES "^([a-z0-9_]+):(.*)$")
    set(name ${CMAKE_MATCH_1})
    string(REGEX REPLACE "#.*" "" uses "${CMAKE_MATCH_2}")
    separate_arguments(uses UNIX_COMMAND "${uses}")
    list(APPEND ORVANT_LAYER_ORDER ${name})
    list(APPEND ORVANT_LAYER_USES_${name} ${uses})
  endif()
endforeach()

# orvant_layer_reach(NAME OUT): the layer and every layer it may use, directly or through others.
function(orvant_layer_reach name out)
  set(seen)
  set(todo ${name})
  while(todo)
    list(POP_FRONT todo current)
    if(NOT current IN_LIST seen)
      list(APPEND seen ${current})
      list(APPEND todo ${ORVANT_LAYER_USES_${current}})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# orvant_layer_view(NAME OUT): a folder that holds only what the layer may include, a link for each such
# layer's folder; the layer's code includes "layer/File.h" from there, so an include that runs up a
# layer does not compile.
function(orvant_layer_view name out)
  set(view ${CMAKE_BINARY_DIR}/layer-view/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  orvant_layer_reach(${name} reach)
  foreach(layer IN LISTS reach)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${layer})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${view}/${layer} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${view} PARENT_SCOPE)
endfunction()

# With ORVANT_LAYER_VIEWS (on unless told) each layer compiles against its view, so that the compiler
# itself refuses an include that runs up. Every object's include path differs from a build without
# views, so switching it makes the compiler cache start afresh once. Off, the layers include from the
# top of the tree and the layers test alone refuses such an include.
option(ORVANT_LAYER_VIEWS "Compile each layer against only the folders of the layers it may use" ON)

# orvant_layer_target(NAME TARGET): the target includes what the layer may include and links the layers
# the table names for it.
function(orvant_layer_target name target)
  if(ORVANT_LAYER_VIEWS)
    orvant_layer_view(${name} view)
  else()
    set(view ${CMAKE_SOURCE_DIR})
  endif()
  set(layers)
  foreach(lower IN LISTS ORVANT_LAYER_USES_${name})
    list(APPEND layers orvant_${lower})
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${layers})
  elseif(ORVANT_LAYER_VIEWS)
    target_include_directories(${target} PRIVATE ${view})
    target_link_libraries(${target} PUBLIC ${layers})
  else()
    target_include_directories(${target} PUBLIC ${view})
    target_link_libraries(${target} PUBLIC ${layers})
  endif()
endfunction()

# orvant_layer(NAME [DEPS outside libraries...]): one static library per architecture layer, made of every
# .cpp in the layer's folder (sub-folders included), linked to the layers the table names and to the
# outside libraries given. A layer without sources yet (or without a folder) is an interface library,
# so the layers above it can already name it.
function(orvant_layer name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  if(NOT name IN_LIST ORVANT_LAYER_ORDER)
    message(FATAL_ERROR "layer ${name} is not in ${ORVANT_LAYER_TABLE}")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  if(srcs)
    add_library(orvant_${name} STATIC ${srcs})
    target_link_libraries(orvant_${name} PUBLIC ${L_DEPS})
  else()
    add_library(orvant_${name} INTERFACE)
    target_link_libraries(orvant_${name} INTERFACE ${L_DEPS})
  endif()
  orvant_layer_target(${name} orvant_${name})
  set_property(GLOBAL APPEND PROPERTY ORVANT_LAYERS orvant_${name})
endfunction()

# Every layer of the table, lowest first: its folder, or an interface library standing in the chain while
# it has none.
macro(orvant_add_layers)
  foreach(layer IN LISTS ORVANT_LAYER_ORDER)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${layer}/CMakeLists.txt)
      add_subdirectory(${layer})
    else()
      orvant_layer(${layer})
    endif()
  endforeach()
endmacro()

# Fuzz build (ORVANT_FUZZ, clang only): every target of ours is compiled with libFuzzer's coverage and
# the address and undefined-behaviour checks, so the fuzz targets are guided by, and watch over, the code
# they drive, not only their own file. Undefined behaviour stops the run like a crash. Programs link the
# sanitizer runtimes; only the fuzz targets link libFuzzer's driver.
if(ORVANT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVANT_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# orvant_fuzz_target(NAME SOURCE CORPUS LIBS ...): with ORVANT_FUZZ a libFuzzer binary; otherwise the
# same entry point linked to a small driver that replays the files (or folders of files) named on its
# command line, so the targets always build and a crashing input can be replayed under gcc. Either way
# the test fuzz_corpus_NAME replays the seed corpus folder CORPUS once, so that a committed reproducer
# keeps its fault mended.
function(orvant_fuzz_target name source corpus)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  if(ORVANT_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 ${corpus})
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
    add_test(NAME ${name}_corpus COMMAND ${name} ${corpus})
  endif()
  set_tests_properties(${name}_corpus PROPERTIES TIMEOUT 300 ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/fuzz/LeakSuppressions.txt")
endfunction()
