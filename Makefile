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

# Without a display the program says so and ends with status 2 (see
# packaging/orvwin.1); make then says how to run it all the same, and ends
# with that status too, so that a script calling make run sees no success.
run: build
	@cd demo && status=0 && ../$(BUILD_DIR)/orvwin || status=$$?; \
	if [ "$$status" -eq 2 ]; then \
	    echo "make run: the program needs a desktop. Run make run in a terminal of a desktop session, over"; \
	    echo "  ssh -X, or on a virtual display that a VNC viewer shows (port 5900 of this machine):"; \
	    echo "  QT_QPA_PLATFORM=vnc make run"; \
	fi; \
	exit "$$status"

# CTest shows the output of failed tests only; the reasons of skipped ones
# (root-only tests run as an ordinary user, say) are printed after it.
test: build
	@cd $(BUILD_DIR) && rm -f Testing/junit.xml && status=0 && \
	ctest --output-on-failure -j$$(nproc) --output-junit "$$(pwd)/Testing/junit.xml" || status=$$?; \
	[ ! -f Testing/junit.xml ] || /usr/bin/python3 "$(CURDIR)/tools/skip_reasons.py" Testing/junit.xml; \
	exit "$$status"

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
