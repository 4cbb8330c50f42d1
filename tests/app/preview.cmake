# Tests of the preview area (offscreen widgets). Included by tests/app/CMakeLists.txt.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
movanta_test(test_app_preview
  SOURCES ${PROJECT_SOURCE_DIR}/tests/widgets/WidgetTestEnvironment.cpp ${CMAKE_CURRENT_LIST_DIR}/preview/VideoViewTest.cpp
  LIBS movanta_app Qt6::Test
  LABELS gui)
target_include_directories(test_app_preview PRIVATE ${PROJECT_SOURCE_DIR}/tests/widgets)
