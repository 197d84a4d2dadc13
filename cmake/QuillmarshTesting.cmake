# The environment of every suite: the offscreen platform, a box the program raises on its own that
# the suite did not prepare an answer for ending the suite with its text (nobody would click it), and,
# in the sanitizer build, the leak suppressions for faults that lie wholly in system libraries.
function(qm_test_environment out)
    set(environment QT_QPA_PLATFORM=offscreen QM_TEST_UNEXPECTED_BOXES_FAIL=1)
    if(QUILLMARSH_SANITIZE)
        list(APPEND environment "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
    endif()
    set(${out} "${environment}" PARENT_SCOPE)
endfunction()

# qm_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One Qt Test executable per suite, registered with ctest on the offscreen platform.
function(qm_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Quillmarsh::CompileSettings Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    qm_test_environment(environment)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
endfunction()

# qm_add_db_test(<name> SOURCES <files...> LIBS <targets...>)
# A suite that depends on the database engine: registered twice, once on a temporary SQLite
# file and once on the PostgreSQL data source that scripts/test sets up (QM_TEST_ODBC_DSN).
# The suite reads QM_TEST_ENGINE ("sqlite" or "odbc") through tests/support/testdatabase.h.
function(qm_add_db_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Quillmarsh::CompileSettings Qt6::Test ${ARG_LIBS})
    qm_test_environment(environment)
    foreach(engine sqlite odbc)
        add_test(NAME ${name}_${engine} COMMAND ${name})
        set_tests_properties(${name}_${engine} PROPERTIES
            ENVIRONMENT "${environment};QM_TEST_ENGINE=${engine}" TIMEOUT 600)
    endforeach()
    # Each suite has a database of its own on the server (tests/support/testdatabase.h): they run side
    # by side.
endfunction()

# qm_db_test_stops_server(<name>)
# A database suite that stops the PostgreSQL server under the program and starts it again: on the
# PostgreSQL side it works on a server of its own (QuillmarshStoppableDB of scripts/pg-fixture), which
# the other such suites wait for.
function(qm_db_test_stops_server name)
    get_test_property(${name}_odbc ENVIRONMENT environment)
    set_tests_properties(${name}_odbc PROPERTIES
        ENVIRONMENT "${environment};QM_TEST_ODBC_DSN=QuillmarshStoppableDB;QM_TEST_PG_STOPPABLE=1"
        RESOURCE_LOCK quillmarsh_stoppable_server)
endfunction()
