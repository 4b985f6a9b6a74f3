# The ctest fixture `localbackend`: one throwaway backend (PostgreSQL + gateway with test
# hooks) per build tree, started before and stopped after the tests that require it. The
# setup and cleanup tests themselves are registered in backend/tests.
set(KORVANTIS_LOCALBACKEND_TEST_DIR ${CMAKE_BINARY_DIR}/localbackend-test)

function(korvantis_requires_local_backend)
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED localbackend)
    # One suite at a time on the shared backend: the page's channels are unfiltered by design,
    # so another suite's traffic would reach them mid-test.
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK localbackend)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                 KORVANTIS_LOCALBACKEND_DIR=${KORVANTIS_LOCALBACKEND_TEST_DIR})
  endforeach()
endfunction()
