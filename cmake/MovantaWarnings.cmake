# Warnings are on everywhere and the build is kept free of them.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-psabi)
  # GCC 12 at -O3 reports overlapping copies inside std::string's own appends (GCC bug 105651):
  # a false alarm in the library, not in our code.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12 AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options($<$<CONFIG:Release>:-Wno-restrict>)
  endif()
endif()
option(MOVANTA_WERROR "Treat warnings as errors" OFF)
if(MOVANTA_WERROR)
  add_compile_options(-Werror)
endif()
