# The engine harness shared by the stitching tests and the stitching benchmark.
include_guard(GLOBAL)
add_library(kelvrix_stitchrun STATIC ${CMAKE_SOURCE_DIR}/bench/stitch/stitchrun.cpp)
target_include_directories(kelvrix_stitchrun PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kelvrix_stitchrun PUBLIC kelvrix_imagepro)
set_target_properties(kelvrix_stitchrun PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
