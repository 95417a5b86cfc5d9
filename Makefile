# The newcomer's entry points. `make test` installs what is missing (Debian/Ubuntu), builds and
# runs every test; run again with nothing changed, it only re-checks.

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

BUILD_PACKAGES := g++ cmake make pkg-config libgtest-dev libbenchmark-dev libsdl2-dev libgif-dev

.PHONY: all deps configure build test bench clean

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

clean:
	rm -rf $(BUILD)
