# The newcomer's entry points. `make test` installs what is missing (Debian/Ubuntu), builds and
# runs every test, printing only failures and the summary (the whole log is $(BUILD)/ctest.log);
# run again with nothing changed, it only re-checks.

SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c

BUILD ?= build
# Builds quietly: compiler messages still show, CMake's progress lines do not.
QUIET_BUILD = -- --no-print-directory -s | { grep -v '^\[ *[0-9]*%\] Built target' || true; }
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

BUILD_PACKAGES := g++ cmake make pkg-config libgtest-dev libbenchmark-dev libsdl2-dev libgif-dev \
  libpng-dev libfontconfig-dev libfreetype-dev desktop-file-utils man-db

.PHONY: all deps configure build test bench run install package clean

all: build

deps:
	@scripts/need-packages $(BUILD_PACKAGES)

$(BUILD)/CMakeCache.txt:
	@scripts/need-packages $(BUILD_PACKAGES)
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > $(BUILD)/configure.log 2>&1 || (cat $(BUILD)/configure.log; rm -f $@; exit 1)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	@cmake --build $(BUILD) -j $(JOBS) $(QUIET_BUILD)

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure > ctest.log 2>&1; status=$$?; \
	  grep -vE '^ *(Start +[0-9]+:|[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed)|^Test project' ctest.log; exit $$status

bench: build
	@$(BUILD)/bench/blend_bench
	@$(BUILD)/bench/frame_bench
	@$(BUILD)/bench/lumiblend-bench

# The program full-screen, among the sample pictures (Esc ends it). With no display to show it
# on, the recorder runs the same program headless and writes what it showed as a GIF. The failure
# box needs a font with every character of the program's message (初始化过程中出错！, by code
# point in the fc-list pattern); where no installed font has them, a compact one is installed.
run: deps configure
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  scripts/need-packages fontconfig && \
	  { fc-list -q ':charset=521d 59cb 5316 8fc7 7a0b 4e2d 51fa 9519 ff01' || scripts/need-packages fonts-wqy-microhei; } && \
	  cmake --build $(BUILD) -j $(JOBS) --target lumiblend samples $(QUIET_BUILD) && \
	  cd $(BUILD)/samples && exec ../shell/lumiblend; \
	else \
	  cmake --build $(BUILD) -j $(JOBS) --target lumiblend-record samples $(QUIET_BUILD) && \
	  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): recording the program instead." && \
	  $(BUILD)/tools/lumiblend-record --output $(BUILD)/lumiblend.gif --pictures $(BUILD)/samples && \
	  echo "The recording is in $(BUILD)/lumiblend.gif"; \
	fi

# lumiblend.exe for 64-bit Windows, cross-built with mingw-w64 against the real platform's
# headers and libraries; it runs on Windows and under Wine.
WINDOWS_BUILD ?= build-windows
WINDOWS_PACKAGES := cmake make g++-mingw-w64-x86-64

.PHONY: windows

$(WINDOWS_BUILD)/CMakeCache.txt:
	@scripts/need-packages $(WINDOWS_PACKAGES)
	@mkdir -p $(WINDOWS_BUILD)
	@cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  > $(WINDOWS_BUILD)/configure.log 2>&1 || (cat $(WINDOWS_BUILD)/configure.log; rm -f $@; exit 1)

windows: $(WINDOWS_BUILD)/CMakeCache.txt
	@scripts/need-packages $(WINDOWS_PACKAGES)
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target lumiblend $(QUIET_BUILD)
	@echo "Built $(WINDOWS_BUILD)/shell/lumiblend.exe"

# The program in a web page, built with Emscripten: $(WEB_BUILD)/site/ holds index.html, its
# script and wasm, and the two sample pictures, which the page reads when it starts; any static
# server serves it, and `make serve-web` serves it on 127.0.0.1. Debian's Emscripten finds its
# own JavaScript modules through NODE_PATH.
WEB_BUILD ?= build-web
WEB_PORT ?= 8640
WEB_PACKAGES := cmake make emscripten python3
WEB_ENV := NODE_PATH=/usr/share/nodejs
WEB_CMAKE_FLAGS ?=

.PHONY: web serve-web

$(WEB_BUILD)/CMakeCache.txt:
	@scripts/need-packages $(WEB_PACKAGES)
	@mkdir -p $(WEB_BUILD)
	@$(WEB_ENV) cmake -S . -B $(WEB_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-web.cmake \
	  -DCMAKE_BUILD_TYPE=Release $(WEB_CMAKE_FLAGS) > $(WEB_BUILD)/configure.log 2>&1 || (cat $(WEB_BUILD)/configure.log; rm -f $@; exit 1)

web: $(WEB_BUILD)/CMakeCache.txt
	@scripts/need-packages $(WEB_PACKAGES)
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) $(QUIET_BUILD)
	@echo "Built $(WEB_BUILD)/site/"

serve-web: web
	@echo "Serving $(WEB_BUILD)/site/ at http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops it)"
	@exec python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)/site

# Installs by the GNU folders under PREFIX, inside DESTDIR when it is set (for packagers).
PREFIX ?= /usr/local
DESTDIR ?=

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, lumiblend_VERSION_ARCH.deb in $(BUILD); dpkg-shlibdeps finds what it needs.
PACKAGE_PACKAGES := dpkg-dev file

package: build
	@scripts/need-packages $(PACKAGE_PACKAGES)
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
