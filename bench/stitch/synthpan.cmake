# The synthetic pan and the engine harness shared by the stitching tests and
# the stitching benchmark.
include_guard(GLOBAL)
add_library(kelvrix_synthpan STATIC
  ${CMAKE_SOURCE_DIR}/bench/stitch/synthpan.cpp
  ${CMAKE_SOURCE_DIR}/bench/stitch/stitchrun.cpp)
target_include_directories(kelvrix_synthpan PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(kelvrix_synthpan SYSTEM PUBLIC ${OpenCV_INCLUDE_DIRS})
target_link_libraries(kelvrix_synthpan PUBLIC kelvrix_imagepro ${OpenCV_LIBS})
set_target_properties(kelvrix_synthpan PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
