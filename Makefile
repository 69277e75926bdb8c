# Two entry points for a fresh Debian 12 machine:
#   make run    install what is missing, build, start Tivorn
#   make test   install what is missing, build, run every test
# Further targets: build, tsan (ThreadSanitizer run of the threaded tests),
# asan (AddressSanitizer + UndefinedBehaviorSanitizer run of every test),
# fuzz and fuzz-smoke (libFuzzer targets for the file and text readers),
# screenshots (pictures of every tab under Xvfb, and under Wine beside them),
# bench (speed figures),
# package (the Debian package tivorn_1.0.0_amd64.deb in build/).

PACKAGES := cmake make g++ pkg-config libgtest-dev tk8.6-dev libicu-dev \
            rapidjson-dev libx11-dev libxtst-dev xvfb xdotool x11-utils \
            imagemagick clang-15 libfuzzer-15-dev
# Packaging and its test: CPack's shlibdeps, the desktop validators, the
# manual page viewer and file(1) for the icon sizes.
PACKAGES += dpkg-dev desktop-file-utils appstream man-db groff-base file
BUILD    := build
JOBS     := $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build deps tsan asan fuzz fuzz-smoke fuzz-build screenshots bench clean package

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

# ---- Sanitizers and fuzzing ----------------------------------------------
# pointer-overflow stays recoverable only so that tests/sanitizers/ubsan.supp
# can silence one report inside RapidJSON; halt_on_error makes every other
# report stop the test that caused it.
SANITIZER_DIR := $(CURDIR)/tests/sanitizers
ASAN_FLAGS    := -fsanitize=address,undefined -fno-sanitize-recover=undefined \
                 -fsanitize-recover=pointer-overflow -fno-omit-frame-pointer -g -O1
ASAN_ENV      := ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1" \
                 LSAN_OPTIONS="suppressions=$(SANITIZER_DIR)/lsan.supp:print_suppressions=0" \
                 UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$(SANITIZER_DIR)/ubsan.supp"
FUZZ_BUILD    := $(BUILD)-fuzz
FUZZ_SECONDS  ?= 600
FUZZ_SMOKE_SECONDS ?= 25

asan: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DTIVORN_BUILD_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)"
	cmake --build $(BUILD)-asan -j$(JOBS)
	cd $(BUILD)-asan && $(ASAN_ENV) ctest --output-on-failure -j$(JOBS)

fuzz-build: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-15
	cmake --build $(FUZZ_BUILD) -j$(JOBS)

# Every target for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=3600); what it learns
# stays in $(FUZZ_BUILD)/corpus for the next run.
fuzz: fuzz-build
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

# Linux pictures in $(BUILD)/screenshots/linux; with the Tcl/Tk archives
# (see WIN_DEPS below) also those of the Windows zip under Wine in .../windows
# and both next to each other (Linux left) in .../side-by-side.
SHOTS := $(BUILD)/screenshots
screenshots: build
	rm -rf $(SHOTS)
	tests/with-xvfb tests/tools/take-screenshots $(SHOTS)/linux ./$(BUILD)/tests/screenshots
	@if [ ! -f "$(WIN_DEPS)/SHA256SUMS" ]; then \
	  echo "skipped: pictures under Wine (no Tcl/Tk archives in $(WIN_DEPS); set TIVORN_WIN_DEPS)"; \
	  exit 0; \
	fi; \
	$(MAKE) --no-print-directory windows-build && \
	tests/wine/with-wine-prefix tests/wine/screenshots.sh $(WIN_ZIP) $(WIN_BUILD)/tests/screenshots.exe $(SHOTS)/windows && \
	tests/tools/side-by-side $(SHOTS)/linux $(SHOTS)/windows $(SHOTS)/side-by-side

# With the Tcl/Tk archives the Windows build's click figures under Wine come
# first and are printed in a column beside the Linux ones.
bench: build
	@wine_figures=""; \
	if [ -f "$(WIN_DEPS)/SHA256SUMS" ]; then \
	  $(MAKE) --no-print-directory windows-build && \
	  tests/wine/with-wine-prefix wine $(WIN_BUILD)/bench/clicks.exe >$(BUILD)/bench/wine-clicks.txt || exit 1; \
	  wine_figures="--wine $(BUILD)/bench/wine-clicks.txt"; \
	else \
	  echo "skipped: click figures under Wine (no Tcl/Tk archives in $(WIN_DEPS); set TIVORN_WIN_DEPS)"; \
	fi; \
	wlr_figures=""; \
	if ./$(BUILD)/bench/wlr_clicks >$(BUILD)/bench/wlr-clicks.txt; then \
	  wlr_figures="--wlroots $(BUILD)/bench/wlr-clicks.txt"; \
	else \
	  echo "skipped: click figures of the wlroots back end (needs sway and xwayland)"; \
	fi; \
	tests/with-xvfb ./$(BUILD)/bench/clicks $$wine_figures $$wlr_figures
	tests/with-xvfb ./$(BUILD)/bench/load
	tests/with-xvfb ./$(BUILD)/bench/idle

# The Debian package, its dependencies found by dpkg-shlibdeps. CPack first
# makes sure the whole build is up to date (one job at a time), so the
# parallel build runs before it. make test builds the package too (CTest
# fixture package_build) and installs it into a scratch root.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD)-tsan $(BUILD)-asan $(FUZZ_BUILD)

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
