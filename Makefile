# The newcomer's entry points. `make test` installs what is missing (Debian/Ubuntu), builds and
# runs every test; run again with nothing changed, it only re-checks.

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

BUILD_PACKAGES := g++ cmake make pkg-config libgtest-dev libbenchmark-dev libsdl2-dev libgif-dev

.PHONY: all deps configure build test bench run clean

all: build

deps:
	@scripts/need-packages $(BUILD_PACKAGES)

$(BUILD)/CMakeCache.txt:
	@scripts/need-packages $(BUILD_PACKAGES)
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > $(BUILD)/configure.log 2>&1 || (cat $(BUILD)/configure.log; rm -f $@; exit 1)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory -s

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --progress

bench: build
	@$(BUILD)/bench/blend_bench

# The program full-screen, among the sample pictures (Esc ends it). With no display to show it
# on, the recorder runs the same program headless and writes what it showed as a GIF.
run: deps configure
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  cmake --build $(BUILD) -j $(JOBS) --target lumiblend samples -- --no-print-directory -s && \
	  cd $(BUILD)/samples && exec ../shell/lumiblend; \
	else \
	  cmake --build $(BUILD) -j $(JOBS) --target lumiblend-record samples -- --no-print-directory -s && \
	  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): recording the program instead." && \
	  $(BUILD)/tools/lumiblend-record --output $(BUILD)/lumiblend.gif --pictures $(BUILD)/samples && \
	  echo "The recording is in $(BUILD)/lumiblend.gif"; \
	fi

clean:
	rm -rf $(BUILD)
