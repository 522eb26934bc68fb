# Warnings for every target of ours: call ixo_target_warnings(<target>).
function(ixo_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(IXO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# QCoro's coroutine support on GCC.
function(ixo_target_coroutines target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PUBLIC -fcoroutines)
  endif()
endfunction()
