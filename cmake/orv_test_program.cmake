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

# orv_add_test_program(<name> <source>... [LIBRARIES <lib>...] [TIMEOUT <s>] [NO_TEST])
# One test program in build/tests/, run by ctest on the offscreen platform.
# A program beside the test support library (tests/) that links it reuses its
# precompiled header; elsewhere the header's test data folder differs, which
# would make the compiler refuse it.
# NO_TEST: the caller adds the ctest entry itself (a program run under a wrapper).
function(orv_add_test_program name)
  cmake_parse_arguments(ARG "NO_TEST" "TIMEOUT" "LIBRARIES" ${ARGN})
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
  if(orv_test_support IN_LIST ARG_LIBRARIES)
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
