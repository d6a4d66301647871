# Unity builds compile the files of a target in batches, so each batch reads
# the toolkit's headers once. Files whose unnamed namespaces clash with a
# neighbour's are left out of the batches: a clash shows as a "redefinition"
# error in the unity build only, and the file goes on the list in
# CMakeLists.txt.
function(kelvrix_skip_unity dir)
  set(files ${ARGN})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(srcs ${t} SOURCES)
    if(NOT srcs)
      continue()
    endif()
    foreach(s ${srcs})
      get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${dir})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
      if(rel IN_LIST files)
        set_source_files_properties(${s} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kelvrix_skip_unity(${sub} ${files})
  endforeach()
endfunction()
