# Front door. `make run` builds everything and runs Kestrin in the emulator;
# `make test` installs what is missing, builds and runs every test.
BUILD := build
HOST := $(BUILD)/host
JOBS ?= $(shell nproc)

.PHONY: all deps configure run demo test bench screenshots clean

all: configure
	cmake --build $(HOST) -j $(JOBS)

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(HOST) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# ctest hides what a passing test prints: the long random runs' figures are
# shown after it.
test: all
	ctest --test-dir $(HOST) --output-on-failure -j $(JOBS)
	@cat $(HOST)/tests/robustness/random_run_*.txt 2>/dev/null || true

# Kestrin in the emulator, interactive: in a window when there is a display,
# else in this terminal. With neither (standard input not a terminal),
# kestrin-play says so and ends with status 3, and the headless demo runs
# instead. Options for kestrin-play go in ARGS, e.g. ARGS=--dead-battery.
run: all
	@$(HOST)/tools/play/kestrin-play $(ARGS); rc=$$?; \
	if [ $$rc -eq 3 ]; then \
		echo "Running the headless demo instead (make demo)."; \
		$(MAKE) --no-print-directory demo; \
	else \
		exit $$rc; \
	fi

# A scripted tour of the real image in the emulator: each screen as text,
# and as a PNG under build/screens/.
demo: all
	$(HOST)/tools/emu/kestrin-emu --image $(BUILD)/kestrin.mb.gba --font $(HOST)/kestrin-font.bin \
		--demo --png $(BUILD)/screens

# The frame budget: cycles of each kind of frame and of each clock operation.
bench: all
	$(HOST)/tools/emu/kestrin-bench --image $(BUILD)/kestrin.mb.gba --font $(HOST)/kestrin-font.bin \
		--elf $(HOST)/gba/platform/gba/kestrin.elf --profile

# Each screen rendered from the real image into docs/, for the README.
screenshots: configure
	cmake --build $(HOST) -j $(JOBS) --target kestrin-screenshots
	$(HOST)/tools/play/kestrin-screenshots --out docs

clean:
	rm -rf $(BUILD)
