# Windows resources of the project's programs: a version resource (what
# Explorer shows under Properties > Details) and an application manifest that
# lets the program open paths longer than MAX_PATH. Both take the project's
# version and come from cmake/windows/.
#
#   tolmsg_add_windows_resources(TARGET "file description")
#
# On other platforms the call does nothing. When tests are built, it also adds
# the test TARGET_windows_resources, which reads both back from the .exe under
# wine.
if(WIN32)
  enable_language(RC)
endif()

set(TOLMSG_WINDOWS_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)

function(tolmsg_add_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(RESOURCE_FILE_DESCRIPTION "${description}")
  set(RESOURCE_ORIGINAL_FILENAME "${target}.exe")
  set(RESOURCE_NAME "${target}")
  # Windows wants four numbers; the project has three.
  set(RESOURCE_VERSION_NUMBERS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(RESOURCE_VERSION_QUAD
      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/windows_resources/${target})
  configure_file(${TOLMSG_WINDOWS_RESOURCES_DIR}/app.manifest.in ${generated}/app.manifest @ONLY)
  set(RESOURCE_MANIFEST_FILE ${generated}/app.manifest)
  configure_file(${TOLMSG_WINDOWS_RESOURCES_DIR}/resources.rc.in ${generated}/resources.rc @ONLY)
  target_sources(${target} PRIVATE ${generated}/resources.rc)
  set_property(SOURCE ${generated}/resources.rc APPEND PROPERTY OBJECT_DEPENDS
               ${generated}/app.manifest)

  if(TOLMSG_BUILD_TESTS)
    if(NOT TARGET windows_resources_check)
      add_executable(windows_resources_check
                     ${PROJECT_SOURCE_DIR}/tests/windows_resources_check.cpp)
      target_link_libraries(windows_resources_check PRIVATE version)
    endif()
    add_test(NAME ${target}_windows_resources
             COMMAND windows_resources_check $<TARGET_FILE:${target}>
                     "${PROJECT_VERSION}" "${description}" "${target}.exe")
  endif()
endfunction()
