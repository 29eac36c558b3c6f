# Front end over CMake and CTest. Everything the project needs on a fresh
# machine is installed from the distribution by the `deps` target.

PACKAGES := cmake ninja-build g++ make pkg-config libfltk1.3-dev libgtest-dev libgmock-dev \
            libbenchmark-dev libpng-dev libsdl2-dev libfreetype-dev xfonts-base xvfb xauth \
            xdotool mpg123 clang libclang-rt-14-dev valgrind

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
BUILD := build

.PHONY: all deps build run test bench fuzz clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTREVANE_SANITIZE=ON

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ]; then \
	  echo "No display (DISPLAY is unset): the handset window cannot open. Run the headless handset instead: cd $(BUILD) && ./emu_rara7z --headless SCRIPT"; \
	else cd $(BUILD) && ./emu_rara7z; fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREVANE_SANITIZE=OFF
	cmake --build build-bench -j $(JOBS)
	cmake --build build-bench --target bench_run

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREVANE_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	cmake --build build-fuzz --target fuzz_run

clean:
	rm -rf $(BUILD) build-bench build-fuzz
