# Front end over CMake and CTest. Everything the project needs on a fresh
# machine is installed from the distribution by the `deps` target.

PACKAGES := cmake ninja-build g++ make pkg-config libfltk1.3-dev libgtest-dev libgmock-dev \
            libbenchmark-dev libpng-dev libsdl2-dev libfreetype-dev xfonts-base xvfb xauth \
            xdotool mpg123 clang libclang-rt-14-dev valgrind

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
BUILD := build
# `make run` has an optimised build of its own, without sanitizers, and runs
# on the user's data directory (tools/run_handset.sh), never in a build folder.
RUN_BUILD := build-run
RUN := tools/run_handset.sh $(CURDIR)/$(RUN_BUILD)/emu_rara7z $(CURDIR)/$(RUN_BUILD)/filesystem/rara7z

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

$(RUN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(RUN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREVANE_SANITIZE=OFF

# make run                 the handset window
# make run SCRIPT=FILE     the headless handset driven by the key script FILE
run: deps $(RUN_BUILD)/CMakeCache.txt
	cmake --build $(RUN_BUILD) -j $(JOBS) --target emu_rara7z data_dir
	@if [ -n "$(SCRIPT)" ]; then \
	  $(RUN) --headless $(if $(filter -,$(SCRIPT)),-,$(abspath $(SCRIPT))); \
	elif [ -z "$$DISPLAY" ]; then \
	  echo "No display (DISPLAY is unset): the handset window cannot open. Run the headless handset instead: make run SCRIPT=FILE"; \
	else $(RUN); fi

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

# The user's data directory is never cleaned.
clean:
	rm -rf $(BUILD) $(RUN_BUILD) build-bench build-fuzz
