# The two commands of the README: `make run` and `make test`.
# Both install what is missing, configure and build first.

BUILD_DIR ?= build
GENERATOR ?= Ninja
CMAKE_FLAGS ?=

# The flags the build folder was configured with. A change configures it
# afresh (cmake --fresh), so that a flag removed from CMAKE_FLAGS returns to
# its default rather than staying in CMake's cache.
FLAGS_STAMP = $(BUILD_DIR)/.cmake-flags

.PHONY: deps configure build run test format package screenshots bench clean

deps:
	@./tools/install-deps.sh

configure: deps
	@mkdir -p $(BUILD_DIR)
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || [ "$$(cat $(FLAGS_STAMP) 2>/dev/null)" != "$(CMAKE_FLAGS)" ]; then \
	    cmake --fresh -S . -B $(BUILD_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) && \
	    printf '%s' "$(CMAKE_FLAGS)" > $(FLAGS_STAMP); \
	fi

build: configure
	cmake --build $(BUILD_DIR)

run: build
	cd demo && ../$(BUILD_DIR)/orvwin

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$$(nproc)

# Formats the project's own C++ sources as .clang-format says; `make test`
# checks that they are.
format: deps
	cmake -DSOURCE_DIR=$(CURDIR) -DMODE=fix -P cmake/format.cmake

# The Debian package, in a build of its own with Debian's flags.
package: deps
	./tools/build-package.sh $(BUILD_DIR)/package

screenshots: build
	cmake --build $(BUILD_DIR) --target screenshots

bench: build
	cmake --build $(BUILD_DIR) --target run-benchmarks

clean:
	rm -rf $(BUILD_DIR)
