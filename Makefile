# Front door. `make run` builds everything and runs Kestrin in the emulator;
# `make test` installs what is missing, builds and runs every test.
BUILD := build
HOST := $(BUILD)/host
JOBS ?= $(shell nproc)

.PHONY: all deps configure run demo test bench screenshots clean

all: configure
	cmake --build $(HOST) -j $(JOBS)

# The package check runs again only when the package list (in the script) or
# the machine's package database is newer than the stamp: dpkg rewrites its
# status file on every install and removal, so a package removed since is
# noticed and put back, and on an unchanged machine the check costs a stat.
# The stamp can live in build/ for that reason: `make clean` costs one more
# check, nothing goes unnoticed.
DEPS_STAMP := $(BUILD)/deps.stamp
deps: $(DEPS_STAMP)
$(DEPS_STAMP): scripts/install-deps.sh $(wildcard /var/lib/dpkg/status)
	@scripts/install-deps.sh
	@mkdir -p $(@D) && touch $@

configure: deps
	@cmake -S . -B $(HOST) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The build's output goes to $(HOST)/build.log (shown if the build fails),
# ctest's to $(HOST)/ctest.log; scripts/test-summary.sh shows the tests that
# did not pass, with their output, then the long random runs' figures, then
# ctest's closing summary, last. The status is ctest's.
BUILD_LOG := $(HOST)/build.log
CTEST_LOG := $(HOST)/ctest.log
test: configure
	@echo "Building (the whole log goes to $(BUILD_LOG))."
	@cmake --build $(HOST) -j $(JOBS) >$(BUILD_LOG) 2>&1 || { cat $(BUILD_LOG); exit 1; }
	@echo "Running the tests (the whole log goes to $(CTEST_LOG))."
	@ctest --test-dir $(HOST) --output-on-failure -j $(JOBS) >$(CTEST_LOG) 2>&1; rc=$$?; \
	scripts/test-summary.sh $(CTEST_LOG) $(HOST)/tests/robustness/random_run_*.txt; \
	exit $$rc

# Kestrin in the emulator, interactive: in a window when there is a display,
# else in this terminal. When kestrin-play finds nowhere to show the screen
# (status 3: no usable display for --window, or no terminal), this terminal
# is used if standard input is one, else the headless demo runs instead.
# Options for kestrin-play go in ARGS, e.g. ARGS=--dead-battery.
run: all
	@$(HOST)/tools/play/kestrin-play $(ARGS); rc=$$?; \
	if [ $$rc -eq 3 ] && [ -t 0 ]; then \
		echo "Using this terminal instead."; \
		$(HOST)/tools/play/kestrin-play $(filter-out --window,$(ARGS)) --terminal; \
	elif [ $$rc -eq 3 ]; then \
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
