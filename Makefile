# Two entry points for a fresh Debian 12 machine:
#   make run    install what is missing, build, start Tivorn
#   make test   install what is missing, build, run every test
# Further targets: build, tsan (ThreadSanitizer run of the threaded tests),
# asan (AddressSanitizer + UndefinedBehaviorSanitizer run of every test),
# fuzz and fuzz-smoke (libFuzzer targets for the file and text readers),
# screenshots (pictures of every tab under Xvfb), bench (speed figures).

PACKAGES := cmake make g++ pkg-config libgtest-dev tk8.6-dev libicu-dev \
            rapidjson-dev libx11-dev libxtst-dev xvfb xdotool x11-utils \
            imagemagick clang-15 libfuzzer-15-dev
BUILD    := build
JOBS     := $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build deps tsan asan fuzz fuzz-smoke fuzz-build screenshots bench clean

run: build
	./$(BUILD)/tivorn

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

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

screenshots: build
	tests/with-xvfb ./$(BUILD)/tests/screenshots $(BUILD)/screenshots

bench: build
	tests/with-xvfb ./$(BUILD)/bench/clicks

clean:
	rm -rf $(BUILD) $(BUILD)-tsan $(BUILD)-asan $(FUZZ_BUILD)
