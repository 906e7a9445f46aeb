# Front door. `make run` builds everything and runs Kestrin in the emulator;
# `make test` installs what is missing, builds and runs every test.
BUILD := build
HOST := $(BUILD)/host
JOBS ?= $(shell nproc)

.PHONY: all deps configure run test bench clean

all: configure
	cmake --build $(HOST) -j $(JOBS)

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(HOST) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

test: all
	ctest --test-dir $(HOST) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
