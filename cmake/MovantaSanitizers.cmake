if(MOVANTA_SANITIZE)
  set(_flags -fsanitize=${MOVANTA_SANITIZE} -fno-omit-frame-pointer)
  if(MOVANTA_SANITIZE MATCHES "undefined")
    # A finding must fail the test instead of scrolling past.
    list(APPEND _flags -fno-sanitize-recover=undefined -fno-sanitize=vptr)
  endif()
  add_compile_options(${_flags})
  add_link_options(${_flags})
endif()
if(MOVANTA_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports maybe-uninitialized inside libstdc++ when sanitizers change inlining.
  add_compile_options(-Wno-maybe-uninitialized)
endif()
