# Tests of the main window's model (records and lists; no widgets). Included by tests/app/CMakeLists.txt.
movanta_test(test_app_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/model/OnliveDeviceInfoTest.cpp ${CMAKE_CURRENT_LIST_DIR}/model/LockedDeviceListTest.cpp
  LIBS movanta_app
  LABELS unit)
