set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-Wall -Wextra -Wshadow -Werror -Wno-missing-field-initializers
                    -fno-semantic-interposition)

set(KVX_SANITIZERS "" CACHE STRING "What to pass to -fsanitize=, if anything")
if(KVX_SANITIZERS)
  add_compile_options(-fsanitize=${KVX_SANITIZERS} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${KVX_SANITIZERS})
endif()

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

set(KVX_VERSION_LABEL NOV7)
set(KVX_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(KVX_MEDIA_DIR ${CMAKE_BINARY_DIR}/media)
