# Oxa Paint, Linux edition.
#   make run    set up, build and start the editor
#   make test   set up, build and run every test
#   make build  build everything into build/ (the executable build/oxapaint)

BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
BUILD_TYPE   ?= RelWithDebInfo
PREFIX       ?= /usr/local
JOBS         ?= $(shell nproc)
XVFB         := xvfb-run -a -s "-screen 0 1920x1080x24"

.PHONY: all setup configure build run test test-native test-web test-e2e test-sanitize bench install clean

all: build

setup:
	@bash tools/setup.sh

# The page is bundled with npm packages: they are installed first when missing.
configure:
	@bash tools/setup.sh --npm-only
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: setup build
	./$(BUILD_DIR)/oxapaint

# Every layer of tests; native tests that need a window share the one Xvfb.
test: setup build
	@$(MAKE) --no-print-directory test-native test-web test-e2e test-sanitize

test-native:
	@$(XVFB) ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-web:
	@node --test --test-reporter=spec tests/web/

# The X clipboard is one per display: the files that own it or read it run
# one at a time after the others, so no other file takes it over meanwhile.
E2E_CLIPBOARD := tests/e2e/clipboard-ai-help.test.mjs tests/e2e/clipboard-exact-pixels.test.mjs tests/e2e/clipboard-paste.test.mjs tests/e2e/view-controls.test.mjs
E2E_OTHERS    := $(filter-out $(E2E_CLIPBOARD),$(wildcard tests/e2e/*.test.mjs))

test-e2e:
	@$(XVFB) node --test --test-concurrency=4 --test-reporter=spec $(E2E_OTHERS)
	@$(XVFB) node --test --test-concurrency=1 --test-reporter=spec $(E2E_CLIPBOARD)

# The pixel core again under AddressSanitizer and UndefinedBehaviorSanitizer,
# with its fuzz target and the seeded mutation loop.
test-sanitize:
	@CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DOXAPAINT_CORE_ONLY=ON -DOXAPAINT_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Every benchmark, printing its figures: the pixel core, the core transport
# in the real web view, MCP round trips, a stroke through the compositor and
# the whole-document transforms, the Gaussian blur with its slider previews,
# the project file, the magic wand and the fill tool, the wand against the
# fill tool on a photo-like picture and on noise, the selection outline, the
# page-to-native byte rates beside a GPU read-back with the fill at 4096² and
# 8192², file transfer, export and project save against reference encoders,
# opening 4096² images and projects against PIL and zlib, a big paste from
# the X clipboard (each xvfb-run has a display, so a clipboard, of its own),
# the window's frames during zoom, redraws and paste's blank-canvas test at
# 4096² and 8192², and kills during a save.
bench: setup build
	./$(BUILD_DIR)/core_bench
	$(XVFB) ./$(BUILD_DIR)/core_transport_bench
	$(XVFB) node bench/mcp-roundtrip.mjs 300
	$(XVFB) node bench/stroke-bench.mjs
	$(XVFB) node bench/document-transform-bench.mjs
	$(XVFB) node bench/effects-bench.mjs
	$(XVFB) node bench/project-file-bench.mjs
	$(XVFB) node bench/tools-fill-bench.mjs
	$(XVFB) node bench/wand-bench.mjs
	$(XVFB) node bench/marching-ants-bench.mjs
	$(XVFB) node bench/file-transfer-bench.mjs
	$(XVFB) node bench/page-transport-bench.mjs
	$(XVFB) node bench/clipboard-paste-bench.mjs
	$(XVFB) node bench/file-export-bench.mjs
	$(XVFB) node bench/file-open-bench.mjs
	$(XVFB) node bench/page-frames-bench.mjs
	node bench/kill-during-save.mjs 20 256

install: build
	cmake --install $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
