# Front door. `make run` builds everything and runs Kestrin in the emulator;
# `make test` installs what is missing, builds and runs every test.
BUILD := build
HOST := $(BUILD)/host
JOBS ?= $(shell nproc)

.PHONY: all deps configure run demo test bench clean

all: configure
	cmake --build $(HOST) -j $(JOBS)

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(HOST) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

test: all
	ctest --test-dir $(HOST) --output-on-failure -j $(JOBS)

# Kestrin in the emulator, headless for now: the demo.
run: demo

# A scripted tour of the real image in the emulator: each screen as text,
# and as a PNG under build/screens/.
demo: all
	$(HOST)/tools/emu/kestrin-emu --image $(BUILD)/kestrin.mb.gba --font $(HOST)/kestrin-font.bin \
		--demo --png $(BUILD)/screens

# The frame budget: cycles of each kind of frame and of each clock operation.
bench: all
	$(HOST)/tools/emu/kestrin-bench --image $(BUILD)/kestrin.mb.gba --font $(HOST)/kestrin-font.bin \
		--elf $(HOST)/gba/platform/gba/kestrin.elf --profile

clean:
	rm -rf $(BUILD)
