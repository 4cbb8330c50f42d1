# Warnings are on everywhere and the build is kept free of them.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-psabi)
endif()
option(MOVANTA_WERROR "Treat warnings as errors" OFF)
if(MOVANTA_WERROR)
  add_compile_options(-Werror)
endif()
