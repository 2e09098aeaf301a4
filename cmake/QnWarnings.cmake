# Compiler warnings, per compiler, in one place: the strict set for product code and the set for tests
# and benchmarks. The ci preset turns all of them into errors (CMAKE_COMPILE_WARNING_AS_ERROR).

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(QN_PRODUCT_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wduplicated-cond -Wlogical-op)
  set(QN_TEST_WARNINGS -Wall -Wextra)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Clang's -Wconversion also covers sign changes, which GCC's leaves to -Wsign-conversion;
  # keep the two compilers to the same rule.
  set(QN_PRODUCT_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
  set(QN_TEST_WARNINGS -Wall -Wextra)
else()
  message(WARNING "No warning set for the ${CMAKE_CXX_COMPILER_ID} compiler; building without one")
  set(QN_PRODUCT_WARNINGS)
  set(QN_TEST_WARNINGS)
endif()

# Targets inherit their directory's compile options: product folders get the strict set from the
# top-level directory, and a folder of tests or benchmarks calls this to replace it with its own.
function(qn_use_test_warnings)
  set_property(DIRECTORY PROPERTY COMPILE_OPTIONS ${QN_TEST_WARNINGS})
endfunction()
