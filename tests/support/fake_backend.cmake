# The in-process HTTP fake of quorvane_bff that the client and screen tests talk to.
find_package(Qt6 REQUIRED COMPONENTS Core Network)

add_library(ixo_test_fake_backend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fake_backend.h
  ${CMAKE_CURRENT_LIST_DIR}/fake_backend.cpp
)
target_include_directories(ixo_test_fake_backend PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(ixo_test_fake_backend PUBLIC
  Qt6::Core Qt6::Network nlohmann_json::nlohmann_json)
ixo_target_warnings(ixo_test_fake_backend)

ixo_add_test(fake_backend_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_backend_test.cpp
  LIBRARIES ixo_test_fake_backend Qt6::Network
  LABELS support)
