# The web build: Debian's Emscripten, whose generated programs run under node where the build
# runs them (the sample pictures' generator). Its glue fetches the wasm with a global fetch
# when there is one, which node's cannot do for a file, so node runs without it.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
find_program(NODE_EXECUTABLE NAMES nodejs node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NODE_EXECUTABLE} --no-experimental-fetch)
