# The in-memory secret store for the storage and screen tests.
if(TARGET quorvane_ixo)
  add_library(ixo_test_secret_store STATIC ${CMAKE_CURRENT_LIST_DIR}/memory_secret_store.cpp)
  target_include_directories(ixo_test_secret_store PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(ixo_test_secret_store PUBLIC quorvane_ixo)
  ixo_target_warnings(ixo_test_secret_store)
  ixo_target_coroutines(ixo_test_secret_store)
endif()
