# The newcomer's entry points. `make test` installs what is missing (Debian/Ubuntu), builds and
# runs every test, printing one line for each step, then only the tests' failures and the
# summary; each step's whole output is in a log in $(BUILD) (install.log, to which each install
# adds its own under a header, configure.log, build.log, ctest.log). Run again with nothing
# changed, it only re-checks.

SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

# $(call step,WHAT,LOG,COMMAND): says WHAT in one line and runs COMMAND with its whole output in
# LOG. When it fails, the log is shown without CMake's progress lines, which leaves every error
# in full, and the step's status is COMMAND's failure.
PROGRESS_LINES := '^(\[ *[0-9]+%\] |-- )'
define step
echo "$(1) (log: $(2))"; \
( $(3) ) > "$(2)" 2>&1 || \
  { grep -vE $(PROGRESS_LINES) "$(2)"; echo "$(1) failed; the whole output is in $(2)" >&2; false; }
endef

# $(call build_step,BUILD_FOLDER,WHAT,TARGETS): builds TARGETS (all when empty) with the whole
# output in BUILD_FOLDER/build.log; what the compiler says (warnings) still shows after it.
define build_step
$(call step,Building $(2) in $(1)/,$(1)/build.log, \
  cmake --build $(1) -j $(JOBS) $(if $(3),--target $(3)) -- --no-print-directory) && \
  { grep -vE $(PROGRESS_LINES) "$(1)/build.log" || true; }
endef

BUILD_PACKAGES := g++ cmake make pkg-config libgtest-dev libbenchmark-dev libsdl2-dev libx11-dev \
  libgif-dev libpng-dev libfontconfig-dev libfreetype-dev desktop-file-utils man-db python3
# The screenshot checks and their tests read pictures through Pillow and NumPy.
BUILD_PACKAGES += python3-pil python3-numpy

# The picture decoders' headers: libjpeg-turbo, libwebp (libpng and giflib are above); the
# program opens the libraries themselves only when a picture of their kind is named.
BUILD_PACKAGES += libjpeg62-turbo-dev libwebp-dev

# The Wayland screen: the client library, the protocols' XML and scanner, and the keymap library.
BUILD_PACKAGES += libwayland-dev wayland-protocols libxkbcommon-dev

# Installs the packages named that are missing, the whole output of apt-get in LOG.
need_packages = mkdir -p $(1) && scripts/need-packages --log $(1)/install.log

.PHONY: all deps configure build test bench run install package clean

all: build

deps:
	@$(call need_packages,$(BUILD)) $(BUILD_PACKAGES)

$(BUILD)/CMakeCache.txt:
	@$(call need_packages,$(BUILD)) $(BUILD_PACKAGES)
	@$(call step,Configuring $(BUILD)/,$(BUILD)/configure.log, \
	  cmake -S . -B $(BUILD) $(CMAKE_FLAGS)) || { rm -f $@; exit 1; }

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	@$(call build_step,$(BUILD),everything)

# Of CTest's log only the failures and the summary are shown; the skipped tests are listed after
# it once each, with their reasons, from the JUnit file CTest writes beside the log; the dots
# CTest pads names with are left out.
test: build
	@echo "Testing (log: $(BUILD)/ctest.log)"
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --output-junit ctest.xml > ctest.log 2>&1; status=$$?; \
	  grep -vE '^ *(Start +[0-9]+:|[0-9]+/[0-9]+ Test +#[0-9]+: .*( Passed|\*\*\*Skipped))|^Test project' ctest.log | \
	    awk '/^The following tests did not run:/ { listed = 1; next } listed && /^\t/ { next } { listed = 0; print }' | \
	    sed -E 's/ \.{8,}/ /'; \
	  "$(CURDIR)/scripts/skipped-tests" ctest.xml; exit $$status

bench: build
	@$(BUILD)/bench/lumiblend_blend_bench
	@$(BUILD)/bench/lumiblend_frame_bench
	@$(BUILD)/bench/lumiblend_scaler_bench
	@$(BUILD)/bench/lumiblend_decode_bench
	@$(BUILD)/bench/lumiblend-bench

# The program full-screen, among the sample pictures (Esc ends it). With no display to show it
# on, the recorder runs the same program headless and writes what it showed as a GIF. The failure
# box needs a font with every character of the program's message (初始化过程中出错！, by code
# point in the fc-list pattern); where no installed font has them, a compact one is installed.
# On Wayland, SDL's own driver (SDL_VIDEODRIVER=wayland) draws a window's title bar and border
# through a libdecor plugin.
run: deps configure
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(call need_packages,$(BUILD)) fontconfig $(if $(WAYLAND_DISPLAY),libdecor-0-plugin-1-cairo) && \
	  { fc-list -q ':charset=521d 59cb 5316 8fc7 7a0b 4e2d 51fa 9519 ff01' || \
	    $(call need_packages,$(BUILD)) fonts-wqy-microhei; } && \
	  { $(call build_step,$(BUILD),the program,lumiblend samples); } && \
	  cd $(BUILD)/samples && exec ../shell/lumiblend; \
	else \
	  { $(call build_step,$(BUILD),the recorder,lumiblend-record samples); } && \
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
	@$(call need_packages,$(WINDOWS_BUILD)) $(WINDOWS_PACKAGES)
	@$(call step,Configuring $(WINDOWS_BUILD)/,$(WINDOWS_BUILD)/configure.log, \
	  cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake) || \
	  { rm -f $@; exit 1; }

windows: $(WINDOWS_BUILD)/CMakeCache.txt
	@$(call need_packages,$(WINDOWS_BUILD)) $(WINDOWS_PACKAGES)
	@$(call build_step,$(WINDOWS_BUILD),the Windows program,lumiblend)
	@echo "Built $(WINDOWS_BUILD)/shell/lumiblend.exe"

# The program in a web page, built with Emscripten: $(WEB_BUILD)/site/ holds index.html, its
# script and wasm, and the two sample pictures, which the page reads when it starts; any static
# server serves it, and `make serve-web` serves it on 127.0.0.1.
WEB_BUILD ?= build-web
WEB_PORT ?= 8640
WEB_PACKAGES := cmake make emscripten python3
WEB_CMAKE_FLAGS ?=

.PHONY: web serve-web

# Debian's Emscripten finds its own JavaScript modules through NODE_PATH.
$(WEB_BUILD)/CMakeCache.txt web: export NODE_PATH := /usr/share/nodejs

$(WEB_BUILD)/CMakeCache.txt:
	@$(call need_packages,$(WEB_BUILD)) $(WEB_PACKAGES)
	@$(call step,Configuring $(WEB_BUILD)/,$(WEB_BUILD)/configure.log, \
	  cmake -S . -B $(WEB_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-web.cmake \
	  -DCMAKE_BUILD_TYPE=Release $(WEB_CMAKE_FLAGS)) || { rm -f $@; exit 1; }

web: $(WEB_BUILD)/CMakeCache.txt
	@$(call need_packages,$(WEB_BUILD)) $(WEB_PACKAGES)
	@$(call build_step,$(WEB_BUILD),the web page)
	@echo "Built $(WEB_BUILD)/site/"

# The site served compressed, as a real server sends it; a port in use ends it with status 2.
serve-web: web
	@exec python3 platform/web/serve_site.py "$(WEB_BUILD)/site/" "$(WEB_PORT)"

# Installs by the GNU folders under PREFIX, inside DESTDIR when it is set (for packagers).
PREFIX ?= /usr/local
DESTDIR ?=

install: build
	@$(call step,Installing into $(DESTDIR)$(PREFIX),$(BUILD)/install-files.log, \
	  DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)")

# The Debian package, lumiblend_VERSION_ARCH.deb in $(BUILD); dpkg-shlibdeps finds what it needs.
PACKAGE_PACKAGES := dpkg-dev file

package: build
	@$(call need_packages,$(BUILD)) $(PACKAGE_PACKAGES)
	@$(call step,Packaging in $(BUILD)/,$(BUILD)/package.log, \
	  cd $(BUILD) && cpack -G DEB)
	@ls $(BUILD)/lumiblend_*.deb

clean:
	rm -rf $(BUILD)
