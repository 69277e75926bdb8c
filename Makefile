# Two entry points for a fresh Debian 12 or 13 machine:
#   make run    install what running needs, build the program, start Tivorn
#   make test   install what testing needs, build, run every test
# Further targets: build (program, tests and benchmarks), test-linux (the
# Linux tests alone), tsan (ThreadSanitizer run of the threaded tests), asan
# (AddressSanitizer + UndefinedBehaviorSanitizer run of every test), fuzz,
# fuzz-smoke and fuzz-long (libFuzzer targets for the file and text readers;
# the long run grows fuzz/corpus), screenshots
# (pictures of every tab under Xvfb, and under Wine beside them), bench
# (speed figures), package (the Debian package of this release in build-package/),
# test-fresh (both set-up commands in fresh Debian 12 and 13 roots).
#
# The packages each kind of work needs, by release: packaging/linux/packages.
BUILD    := build
JOBS     := $(shell nproc 2>/dev/null || echo 2)
INSTALL  := packaging/linux/install-packages

.PHONY: run test test-linux build program deps deps-run deps-test tsan asan fuzz fuzz-smoke \
        fuzz-build fuzz-long screenshots bench clean package test-fresh

run: program
	./$(BUILD)/tivorn

test: test-linux
	$(MAKE) --no-print-directory test-windows

# After every test run, a check that the tests left no process running (an
# X server, compositor, bus, Wine server, QEMU, the program): it names them
# and fails the run, also when tests failed before it.
LEFTOVERS := tests/tools/leftover-processes

test-linux: build
	status=0; (cd $(BUILD) && ctest --output-on-failure -j$(JOBS)) || status=1; \
	  $(LEFTOVERS) $(BUILD) || status=1; exit $$status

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

# The sanitizer and fuzz builds compile the program's library in batches of
# files (a unity build, cmake/unity_groups.cmake), about a third less
# compile time for it. The plain build above keeps one file at a time, so
# that a file lacking an include of its own still fails there. The
# ThreadSanitizer build makes only the programs of the tests it runs
# (target threaded_tests).
UNITY := -DTIVORN_UNITY_BUILD=ON

tsan: deps
	cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=Debug -DTIVORN_BUILD_BENCH=OFF $(UNITY) \
	  -DCMAKE_CXX_FLAGS="-fsanitize=thread -g -O1"
	cmake --build $(BUILD)-tsan -j$(JOBS) --target threaded_tests
	status=0; (cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure -j$(JOBS) -L threads) || status=1; \
	  $(LEFTOVERS) $(BUILD)-tsan || status=1; exit $$status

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
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DTIVORN_BUILD_BENCH=OFF $(UNITY) \
	  -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)"
	cmake --build $(BUILD)-asan -j$(JOBS)
	status=0; (cd $(BUILD)-asan && $(ASAN_ENV) ctest --output-on-failure -j$(JOBS)) || status=1; \
	  $(LEFTOVERS) $(BUILD)-asan || status=1; exit $$status

# The fuzz targets on the project's own library, which is built for them
# with clang and the sanitizers above. This build also uses LLVM's libc++,
# the C++ library of macOS, and builds the program with it: a standard
# library feature libc++ lacks (such as from_chars for double) fails here
# before it fails on a Mac. GoogleTest, compiled for libstdc++, is not
# built here; the C libraries the program links (Tk, ICU's C API, X11,
# sd-bus, xkbcommon) do not care.
fuzz-build: deps
	@$(INSTALL) fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$$(packaging/linux/packages fuzz-compiler) \
	  -DCMAKE_BUILD_TYPE=Debug -DTIVORN_BUILD_FUZZ=ON -DTIVORN_BUILD_TESTS=OFF -DTIVORN_BUILD_BENCH=OFF $(UNITY) \
	  -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS) -stdlib=libc++"
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzzers tivorn

# Every target for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=3600); what it learns
# stays in $(FUZZ_BUILD)/corpus for the next run.
fuzz: fuzz-build
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# JOBS targets at once: each still gets its FUZZ_SMOKE_SECONDS of a core.
fuzz-smoke: fuzz-build
	FUZZ_JOBS=$(JOBS) fuzz/run $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

# Every target for FUZZ_LONG_RUNS executions, two at a time at nice 10; then
# fuzz/corpus/<target> is replaced by the minimized merge of its seeds and
# what the run found (commit it). Hours on a shared machine; not in CI.
FUZZ_LONG_RUNS ?= 10000000
fuzz-long: fuzz-build
	FUZZ_RUNS=$(FUZZ_LONG_RUNS) FUZZ_JOBS=2 FUZZ_MERGE=1 fuzz/run $(FUZZ_BUILD) 0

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
	if ./$(BUILD)/bench/wlr_clicks --figures $(BUILD)/bench/wlr-clicks.txt; then \
	  wlr_figures="--wlroots $(BUILD)/bench/wlr-clicks.txt"; \
	else \
	  echo "skipped: click figures of the wlroots back end (needs sway and xwayland)"; \
	fi; \
	tests/with-xvfb ./$(BUILD)/bench/clicks $$wine_figures $$wlr_figures
	tests/with-xvfb ./$(BUILD)/bench/load
	tests/with-xvfb ./$(BUILD)/bench/idle

# The Debian package, its dependencies found by dpkg-shlibdeps, from a build
# of the program alone in $(PACKAGE_BUILD). CPack first makes sure that build
# is up to date (one job at a time), so the parallel build runs before it.
# make test builds the package too (CTest fixture package_build) and
# installs it into a scratch root.
PACKAGE_BUILD := $(BUILD)-package
package: deps-run
	@$(INSTALL) package
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVORN_BUILD_TESTS=OFF -DTIVORN_BUILD_BENCH=OFF
	cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

# Both set-up commands in fresh debootstrap roots of Debian 12 and 13 (a
# clone of HEAD in each; roots and logs in ~/.cache/tivorn/fresh). Not part
# of CI: it takes the better part of an hour or more per release.
test-fresh: deps
	@$(INSTALL) fresh
	tests/fresh/test-fresh

clean: clean-windows
	rm -rf $(BUILD) $(BUILD)-tsan $(BUILD)-asan $(BUILD)-package $(FUZZ_BUILD)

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
# window or pointer position of one test disturbs the next, and they run two
# at a time (most of their time is Wine starting up). With nine at once a
# listener test missed keys: a low-level hook that does not answer in time
# is passed over, and Wine's answer slows with every Wine beside it.
WINE_TEST_JOBS := $(shell n=$(JOBS); [ "$$n" -gt 2 ] && n=2; echo $$n)
test-windows:
	@if [ ! -f "$(WIN_DEPS)/SHA256SUMS" ]; then \
	  if [ "$${CI:-}" = true ]; then \
	    echo "Windows tests: no Tcl/Tk archives in $(WIN_DEPS) (set TIVORN_WIN_DEPS)" >&2; exit 1; \
	  fi; \
	  echo "skipped: Windows tests under Wine (no Tcl/Tk archives in $(WIN_DEPS); set TIVORN_WIN_DEPS)"; \
	  exit 0; \
	fi; \
	$(MAKE) --no-print-directory windows-build || exit 1; \
	status=0; ctest --test-dir $(WIN_BUILD) --output-on-failure -j$(WINE_TEST_JOBS) || status=1; \
	$(LEFTOVERS) $(WIN_BUILD) || status=1; exit $$status

clean-windows:
	rm -rf $(WIN_BUILD) dist

# --- macOS: on a Mac with Homebrew -------------------------------------------
#   make macos        dist/tivorn-<version>-macos.zip (Tivorn.app for macOS 11+,
#                     arm64 and x86_64 in one, signed ad hoc)
#   make test-macos   build and run the tests on the Mac
# Tcl/Tk are built from the release archives in MAC_DEPS (checked against
# their SHA256SUMS) once into ~/Library/Caches/tivorn, for macOS 11 and both
# architectures (packaging/macos/build-deps.sh); the bundle carries them and
# the tests use the same. ICU is the system's. Needs the Xcode command line
# tools and
#   brew install cmake pkg-config rapidjson fmt fast_float googletest librsvg
# (GoogleTest only for test-macos).
MAC_DEPS  ?= $(or $(TIVORN_MAC_DEPS),$(abspath $(CURDIR)/../shared/third_party))
MAC_BUILD := build-macos
MAC_APP_BUILD := build-macos-app
MAC_ZIP   := dist/tivorn-$(VERSION)-macos.zip
MAC_PREFIXES = tcltk=$$(packaging/macos/build-deps.sh "$(MAC_DEPS)") && \
	prefixes="$$tcltk;$$(brew --prefix rapidjson);$$(brew --prefix fmt);$$(brew --prefix fast_float)"
MAC_JOBS = $$(sysctl -n hw.ncpu 2>/dev/null || echo 2)

.PHONY: macos test-macos clean-macos

# The bundle: both architectures, without the tests (Homebrew's GoogleTest
# holds only this Mac's).
macos:
	$(MAC_PREFIXES) && \
	cmake -S . -B $(MAC_APP_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTIVORN_BUILD_TESTS=OFF -DTIVORN_BUILD_BENCH=OFF \
	  -DCMAKE_OSX_ARCHITECTURES="arm64;x86_64" -DCMAKE_PREFIX_PATH="$$prefixes" \
	  -DTIVORN_MACOS_ZIP="$(CURDIR)/$(MAC_ZIP)"
	cmake --build $(MAC_APP_BUILD) -j$(MAC_JOBS) --target macos_package

# The tests: this Mac's architecture.
test-macos:
	$(MAC_PREFIXES) && \
	cmake -S . -B $(MAC_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVORN_BUILD_BENCH=OFF \
	  -DCMAKE_PREFIX_PATH="$$prefixes;$$(brew --prefix googletest)"
	cmake --build $(MAC_BUILD) -j$(MAC_JOBS)
	cd $(MAC_BUILD) && ctest --output-on-failure -LE display

clean: clean-macos
clean-macos:
	rm -rf $(MAC_BUILD) $(MAC_APP_BUILD)
