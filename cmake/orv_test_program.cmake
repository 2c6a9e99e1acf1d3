# How a test program is built. Every test program goes through
# orv_add_test_program, so a new one gets what keeps the build cheap without
# copying it:
# - its code at -O1 (the code under test keeps the build's optimisation);
# - its own moc output made by moc alone, not by automoc;
# - the shared precompiled header of the test support library, when it links it.

# At -O1 GCC 12 takes a guarded read of an empty std::optional for a maybe
# uninitialised one (Doctor's ==); the library's own code keeps the warning.
set(ORV_TEST_OPTIMISATION $<$<CONFIG:Release,RelWithDebInfo>:-O1> -Wno-maybe-uninitialized)

# A test declares its test class in its source and ends with
# #include "<name>.moc". moc reads that one file with no include path: the
# class's declarations are all it needs, and it then costs a few milliseconds
# instead of the seconds automoc spends preprocessing every header the test
# includes (and a compiler run for the predefined macros, per program).
function(orv_moc_source target source)
  get_filename_component(src ${source} ABSOLUTE)
  file(STRINGS ${src} orv_meta_lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
  if(NOT orv_meta_lines)
    return()
  endif()
  get_filename_component(base ${src} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  set(out ${dir}/${base}.moc)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND Qt6::moc ${src} -o ${out}
    DEPENDS ${src} Qt6::moc
    COMMENT "moc ${base}"
    VERBATIM)
  set_source_files_properties(${out} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${dir})
endfunction()

# orv_add_test_program(<name> <source>... [LIBRARIES <lib>...] [TIMEOUT <s>] [NO_TEST] [NO_PCH])
# One test program in build/tests/, run by ctest on the offscreen platform.
# A program beside the test support library (tests/) that links it reuses its
# precompiled header; elsewhere the header's test data folder differs, which
# would make the compiler refuse it.
# NO_TEST: the caller adds the ctest entry itself (a program run under a wrapper).
# NO_PCH: a source too small to repay loading the precompiled header.
function(orv_add_test_program name)
  cmake_parse_arguments(ARG "NO_TEST;NO_PCH" "TIMEOUT" "LIBRARIES" ${ARGN})
  set(sources ${ARG_UNPARSED_ARGUMENTS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES
    AUTOMOC OFF
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_compile_options(${name} PRIVATE ${ORV_TEST_OPTIMISATION})
  if(orv_test_support IN_LIST ARG_LIBRARIES AND NOT ARG_NO_PCH)
    get_target_property(support_dir orv_test_support SOURCE_DIR)
    if(support_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      target_precompile_headers(${name} REUSE_FROM orv_test_support)
    endif()
  endif()
  foreach(src ${sources})
    if(src MATCHES "\\.cpp$")
      orv_moc_source(${name} ${src})
    endif()
  endforeach()
  if(NOT ARG_NO_TEST)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
      TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

# orv_add_batch(<batch> <comment> <source>...)
# The static library <batch> compiling the sources as one file
# (tests/tools/test_batch.cpp writes it), and for each source NAME a one-line
# main calling that source's main: <batch>_mains lists them as NAME MAIN pairs.
# The caller adds the library's links and options.
function(orv_add_batch batch comment)
  set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/batches)
  set(out ${batch_dir}/${batch}.cpp)
  set(args "")
  set(mains "")
  foreach(src ${ARGN})
    get_filename_component(name ${src} NAME_WE)
    list(APPEND args ${name} ${src})
    set(main ${batch_dir}/${name}_main.cpp)
    file(CONFIGURE OUTPUT ${main} CONTENT
      "namespace orv_test_${name} {\nint main(int argc, char *argv[]);\n}\nint main(int argc, char *argv[]) { return orv_test_${name}::main(argc, argv); }\n")
    list(APPEND mains ${name} ${main})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND orv_test_batch ${out} ${CMAKE_CURRENT_BINARY_DIR}/${batch}_moc ${args}
    DEPENDS orv_test_batch ${ARGN}
    COMMENT "${comment} ${batch}"
    VERBATIM)
  add_library(${batch} STATIC ${out})
  set_target_properties(${batch} PROPERTIES AUTOMOC OFF)
  set(${batch}_mains ${mains} PARENT_SCOPE)
endfunction()

# orv_add_batched_test_programs(SOURCES <tst_x.cpp>... LIBRARIES <lib>... [TIMEOUT <s>])
# One test program per source, as orv_add_test_program makes them, but the
# sources are compiled in batches (tests/tools/test_batch.cpp): the headers a
# test includes cost far more than its own code, and a batch pays for them
# once. Batches hold the sources of one folder, so a new test rebuilds only its
# folder's batches. Each program is a one-line main that calls its own source's
# main and runs that source's tests only.
set(ORV_TEST_BATCH_SIZE 8 CACHE STRING "Test sources compiled together in one batch")
function(orv_add_batched_test_programs)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
  list(SORT ARG_SOURCES)
  set(group "")
  set(count 0)
  set(index 0)
  set(batches "")
  foreach(src ${ARG_SOURCES})
    get_filename_component(dir ${src} DIRECTORY)
    if(NOT dir STREQUAL group OR count EQUAL ORV_TEST_BATCH_SIZE)
      if(NOT dir STREQUAL group)
        set(index 0)
      endif()
      math(EXPR index "${index} + 1")
      set(group ${dir})
      set(count 0)
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${dir})
      string(MAKE_C_IDENTIFIER "orv_batch_${rel}_${index}" batch)
      list(APPEND batches ${batch})
      set(${batch}_sources "")
    endif()
    list(APPEND ${batch}_sources ${src})
    math(EXPR count "${count} + 1")
  endforeach()

  foreach(batch ${batches})
    orv_add_batch(${batch} "test batch" ${${batch}_sources})
    target_link_libraries(${batch} PUBLIC ${ARG_LIBRARIES})
    # In a batch every source is an included file, so GCC takes a test class
    # holding a file-local type for a header's class with a file-local member.
    target_compile_options(${batch} PRIVATE ${ORV_TEST_OPTIMISATION} $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    if(orv_test_support IN_LIST ARG_LIBRARIES)
      target_precompile_headers(${batch} REUSE_FROM orv_test_support)
    endif()
    foreach(src ${${batch}_sources})
      orv_moc_source(${batch} ${src})
    endforeach()
    set(mains ${${batch}_mains})
    while(mains)
      list(POP_FRONT mains name main)
      set(timeout "")
      if(ARG_TIMEOUT)
        set(timeout TIMEOUT ${ARG_TIMEOUT})
      endif()
      orv_add_test_program(${name} ${main} LIBRARIES ${batch} ${ARG_LIBRARIES} ${timeout} NO_PCH)
    endwhile()
  endforeach()
endfunction()
