# Two entry points for a fresh Debian 12 machine:
#   make run    install what is missing, build, start Tivorn
#   make test   install what is missing, build, run every test
# Further targets: build, tsan (ThreadSanitizer run of the threaded tests),
# screenshots (pictures of every tab under Xvfb), bench (speed figures).

PACKAGES := cmake make g++ pkg-config libgtest-dev tk8.6-dev libicu-dev \
            rapidjson-dev libx11-dev libxtst-dev xvfb xdotool x11-utils \
            imagemagick
BUILD    := build
JOBS     := $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build deps tsan screenshots bench clean

run: build
	./$(BUILD)/tivorn

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory test-windows

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

# Installs the missing Debian packages: as root with apt-get (one update, then
# one install); otherwise prints the exact command and stops.
deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	  else \
	    echo "Missing packages:$$missing"; \
	    echo "Run as root:  apt-get update && apt-get install -y --no-install-recommends$$missing"; \
	    exit 1; \
	  fi; \
	fi

tsan: deps
	cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=Debug -DTIVORN_BUILD_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="-fsanitize=thread -g -O1"
	cmake --build $(BUILD)-tsan -j$(JOBS)
	cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure -j$(JOBS) -L threads

screenshots: build
	tests/with-xvfb ./$(BUILD)/tests/screenshots $(BUILD)/screenshots

bench: build
	tests/with-xvfb ./$(BUILD)/bench/clicks

clean:
	rm -rf $(BUILD) $(BUILD)-tsan

# --- Windows: cross-built with mingw-w64, tested under Wine ------------------
#   make windows        dist/tivorn-1.0.0-windows-x64.zip
#   make test-windows   the Windows tests under Wine (part of make test)
# Tcl/Tk are built from the release archives in WIN_DEPS (checked against
# their SHA256SUMS) once into a cache outside the tree (~/.cache/tivorn).
PACKAGES    += g++-mingw-w64-x86-64-posix wine wine64
WIN_DEPS    ?= $(or $(TIVORN_WIN_DEPS),$(abspath $(CURDIR)/../shared/third_party))
WIN_BUILD   := build-windows
WIN_ZIP     := dist/tivorn-1.0.0-windows-x64.zip
WIN_CONFIGURE = prefix=$$(packaging/windows/build-deps.sh "$(WIN_DEPS)" | tail -n 1) && \
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVORN_TCLTK_PREFIX="$$prefix" -DTIVORN_ZIP="$(CURDIR)/$(WIN_ZIP)"

.PHONY: windows windows-build test-windows clean-windows

windows: deps
	$(WIN_CONFIGURE)
	cmake --build $(WIN_BUILD) -j$(JOBS) --target windows_package

# The program, its zip and every Windows test binary.
windows-build: deps
	$(WIN_CONFIGURE)
	cmake --build $(WIN_BUILD) -j$(JOBS) --target all windows_package

# Without the archives the Windows tests are skipped with one line, except
# in CI (CI=true), where that is a failure. Each test binary gets a Wine
# prefix and an Xvfb of its own (tests/wine/with-wine-prefix), so that no
# window or pointer position of one test disturbs the next.
test-windows: deps
	@if [ ! -f "$(WIN_DEPS)/SHA256SUMS" ]; then \
	  if [ "$${CI:-}" = true ]; then \
	    echo "Windows tests: no Tcl/Tk archives in $(WIN_DEPS) (set TIVORN_WIN_DEPS)" >&2; exit 1; \
	  fi; \
	  echo "skipped: Windows tests under Wine (no Tcl/Tk archives in $(WIN_DEPS); set TIVORN_WIN_DEPS)"; \
	  exit 0; \
	fi; \
	$(MAKE) --no-print-directory windows-build && \
	ctest --test-dir $(WIN_BUILD) --output-on-failure -j1

clean: clean-windows
clean-windows:
	rm -rf $(WIN_BUILD) dist
