# Stands in for CMake's FindGTest in the Windows test build: the GTest:: targets were made from sources
# by the wrapper project beside this file, so there is nothing to search for.
if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gtest_main)
    message(FATAL_ERROR "GTest targets are missing: configure through cmake/windows-tests")
endif()
set(GTest_FOUND TRUE)
set(GTEST_FOUND TRUE)
