# Two entry points for a fresh Debian 12 or 13 machine:
#   make run    install what running needs, build the program, start Tivorn
#   make test   install what testing needs, build, run every test
# Further targets: build (program, tests and benchmarks), test-linux (the
# Linux tests alone), tsan (ThreadSanitizer run of the threaded tests), asan
# (AddressSanitizer + UndefinedBehaviorSanitizer run of every test), fuzz and
# fuzz-smoke (libFuzzer targets for the file and text readers), screenshots
# (pictures of every tab under Xvfb, and under Wine beside them), bench
# (speed figures), package (the Debian package of this release in build/),
# test-fresh (both set-up commands in fresh Debian 12 and 13 roots).
#
# The packages each kind of work needs, by release: packaging/linux/packages.
BUILD    := build
JOBS     := $(shell nproc 2>/dev/null || echo 2)
INSTALL  := packaging/linux/install-packages

.PHONY: run test test-linux build program deps deps-run deps-test tsan asan fuzz fuzz-smoke \
        fuzz-build screenshots bench clean package test-fresh

run: program
	./$(BUILD)/tivorn

test: test-linux
	$(MAKE) --no-print-directory test-windows

test-linux: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The program alone: neither GoogleTest nor the test tools are needed.
program: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVORN_BUILD_TESTS=OFF -DTIVORN_BUILD_BENCH=OFF
	cmake --build $(BUILD) -j$(JOBS) --target tivorn

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVORN_BUILD_TESTS=ON -DTIVORN_BUILD_BENCH=ON
	cmake --build $(BUILD) -j$(JOBS)

# Missing Debian packages are installed as root (one update, one install);
# otherwise the exact command is printed and make stops.
deps-run:
	@$(INSTALL) run
deps: deps-test
deps-test:
	@$(INSTALL) run test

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
ASAN_ENV      := ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$(SANITIZER_DIR)/asan.supp" \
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

# The fuzz targets on the project's own library, which is built for them
# with clang and the sanitizers above.
fuzz-build: deps
	@$(INSTALL) fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$$(packaging/linux/packages fuzz-compiler) \
	  -DCMAKE_BUILD_TYPE=Debug -DTIVORN_BUILD_FUZZ=ON -DTIVORN_BUILD_TESTS=OFF -DTIVORN_BUILD_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)"
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzzers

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

# Both set-up commands in fresh debootstrap roots of Debian 12 and 13 (a
# clone of HEAD in each; roots and logs in ~/.cache/tivorn/fresh). Not part
# of CI: it takes the better part of an hour or more per release.
test-fresh: deps
	@$(INSTALL) fresh
	tests/fresh/test-fresh

clean: clean-windows
	rm -rf $(BUILD) $(BUILD)-tsan $(BUILD)-asan $(FUZZ_BUILD)

# --- Windows: cross-built with mingw-w64, tested under Wine ------------------
#   make windows        dist/tivorn-<version>-windows-x64.zip
#   make test-windows   the Windows tests under Wine (part of make test)
# Tcl/Tk are built from the release archives in WIN_DEPS (checked against
# their SHA256SUMS) once into a cache outside the tree (~/.cache/tivorn).
WIN_DEPS    ?= $(or $(TIVORN_WIN_DEPS),$(abspath $(CURDIR)/../shared/third_party))
WIN_BUILD   := build-windows
# The version is the one of project() in CMakeLists.txt.
VERSION     := $(shell sed -n 's/^project.tivorn VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
WIN_ZIP     := dist/tivorn-$(VERSION)-windows-x64.zip
WIN_CONFIGURE = prefix=$$(packaging/windows/build-deps.sh "$(WIN_DEPS)" | tail -n 1) && \
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVORN_TCLTK_PREFIX="$$prefix" -DTIVORN_ZIP="$(CURDIR)/$(WIN_ZIP)"

.PHONY: windows windows-build test-windows clean-windows deps-windows

# The cross tool chain and Wine, only for the Windows targets (and make test
# when the Tcl/Tk archives are there), never for make run.
deps-windows: deps
	@$(INSTALL) windows

windows: deps-windows
	$(WIN_CONFIGURE)
	cmake --build $(WIN_BUILD) -j$(JOBS) --target windows_package

# The program, its zip and every Windows test binary.
windows-build: deps-windows
	$(WIN_CONFIGURE)
	cmake --build $(WIN_BUILD) -j$(JOBS) --target all windows_package

# Without the archives the Windows tests are skipped with one line, except
# in CI (CI=true), where that is a failure. Each test binary gets a Wine
# prefix and an Xvfb of its own (tests/wine/with-wine-prefix), so that no
# window or pointer position of one test disturbs the next.
test-windows:
	@if [ ! -f "$(WIN_DEPS)/SHA256SUMS" ]; then \
	  if [ "$${CI:-}" = true ]; then \
	    echo "Windows tests: no Tcl/Tk archives in $(WIN_DEPS) (set TIVORN_WIN_DEPS)" >&2; exit 1; \
	  fi; \
	  echo "skipped: Windows tests under Wine (no Tcl/Tk archives in $(WIN_DEPS); set TIVORN_WIN_DEPS)"; \
	  exit 0; \
	fi; \
	$(MAKE) --no-print-directory windows-build && \
	ctest --test-dir $(WIN_BUILD) --output-on-failure -j1

clean-windows:
	rm -rf $(WIN_BUILD) dist

# --- macOS: on a Mac with Homebrew -------------------------------------------
#   make macos        dist/tivorn-$(VERSION)-macos.zip (Tivorn.app, signed ad hoc)
#   make test-macos   build and run the tests on the Mac
# Needs the Xcode command line tools and
#   brew install cmake pkg-config tcl-tk@8 icu4c rapidjson googletest librsvg
MAC_BUILD := build-macos
MAC_ZIP   := dist/tivorn-$(VERSION)-macos.zip
MAC_CONFIGURE = prefixes="$$(brew --prefix tcl-tk@8);$$(brew --prefix icu4c);$$(brew --prefix rapidjson);$$(brew --prefix googletest)" && \
	cmake -S . -B $(MAC_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVORN_BUILD_BENCH=OFF \
	  -DCMAKE_PREFIX_PATH="$$prefixes" \
	  -DTIVORN_MACOS_ZIP="$(CURDIR)/$(MAC_ZIP)"
MAC_JOBS = $$(sysctl -n hw.ncpu 2>/dev/null || echo 2)

.PHONY: macos test-macos clean-macos

macos:
	$(MAC_CONFIGURE)
	cmake --build $(MAC_BUILD) -j$(MAC_JOBS) --target macos_package

test-macos:
	$(MAC_CONFIGURE)
	cmake --build $(MAC_BUILD) -j$(MAC_JOBS)
	cd $(MAC_BUILD) && ctest --output-on-failure -LE display

clean: clean-macos
clean-macos:
	rm -rf $(MAC_BUILD)
