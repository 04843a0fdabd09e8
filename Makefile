# The two commands of the README: `make run` and `make test`.
# Both install what is missing, configure and build first.

BUILD_DIR ?= build
GENERATOR ?= Ninja
CMAKE_FLAGS ?=

# The flags the build folder was configured with: a change reconfigures it.
FLAGS_STAMP = $(BUILD_DIR)/.cmake-flags

.PHONY: deps configure build run test package screenshots bench clean

deps:
	@./tools/install-deps.sh

configure: deps
	@mkdir -p $(BUILD_DIR)
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || [ "$$(cat $(FLAGS_STAMP) 2>/dev/null)" != "$(CMAKE_FLAGS)" ]; then \
	    cmake -S . -B $(BUILD_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) && \
	    printf '%s' "$(CMAKE_FLAGS)" > $(FLAGS_STAMP); \
	fi

build: configure
	cmake --build $(BUILD_DIR)

run: build
	cd demo && ../$(BUILD_DIR)/orvwin

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$$(nproc)

# The Debian package, in a build of its own with Debian's flags.
package: deps
	./tools/build-package.sh $(BUILD_DIR)/package

screenshots: build
	cmake --build $(BUILD_DIR) --target screenshots

bench: build
	cmake --build $(BUILD_DIR) --target run-benchmarks

clean:
	rm -rf $(BUILD_DIR)
