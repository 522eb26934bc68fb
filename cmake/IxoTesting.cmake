# ixo_add_test(<name> SOURCES <files...> LIBRARIES <targets...> [LABELS <labels...>])
# One Qt Test executable, registered with ctest, run offscreen.
function(ixo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ixo_test_support ${ARG_LIBRARIES})
  ixo_target_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    LABELS "${ARG_LABELS}"
    TIMEOUT 300)
endfunction()
