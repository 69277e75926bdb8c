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
	tests/with-xvfb ./$(BUILD)/bench/idle

clean:
	rm -rf $(BUILD) $(BUILD)-tsan
