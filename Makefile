# Quick start: `make demo` builds the library and qxtex and draws the gallery
# into $(BUILD)/gallery (open index.html there); `make demo-host` renders the
# example host's textures into $(BUILD)/demo/*.bmp;
# `make test` builds everything and runs the whole test suite.

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

FUZZ_TIME ?= 60

.PHONY: demo demo-host python blender-addon blender-test bench-python bench-batch bench-serve test sanitize tsan fuzz golden-O0 simd-targets deps clean

deps:
	@scripts/deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

demo: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target qxtex -j $(JOBS)
	$(BUILD)/tools/qxtex/qxtex gallery $(BUILD)/gallery
	@echo "gallery: $(BUILD)/gallery/index.html"

demo-host: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target qx_demo -j $(JOBS)
	$(BUILD)/examples/qx_demo $(BUILD)/demo

# The Python package, installed into a virtual environment of Debian's
# interpreter that sees Debian's NumPy and Dask; nothing is downloaded.
PYTHON_VENV = $(BUILD)/python-venv
python: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target qx32100_python -j $(JOBS)
	test -x $(PYTHON_VENV)/bin/python || /usr/bin/python3 -m venv --system-site-packages $(PYTHON_VENV)
	QX_BUILD_DIR=$(abspath $(BUILD)) $(PYTHON_VENV)/bin/python -m pip install -q --no-build-isolation \
	  --no-index --disable-pip-version-check ./python
	cd $(PYTHON_VENV) && bin/python -c "import qx32100; print('qx32100 in', qx32100.__path__[0])"

# The Blender add-on as a zip to install (Preferences > Add-ons > Install), and
# its headless test: installed into a Blender home of its own under $(BUILD),
# it draws a material from a preset and renders it with Cycles; then Blender's
# glTF importer reads what qxtex material writes.
BLENDER ?= blender
BLENDER_HOME = $(abspath $(BUILD))/blender-home
blender-addon:
	mkdir -p $(BUILD)
	/usr/bin/python3 blender/make_zip.py $(BUILD)/qx32100_material.zip

blender-test: python blender-addon
	cmake --build $(BUILD) --target qxtex -j $(JOBS)
	rm -rf $(BLENDER_HOME)
	BLENDER_USER_CONFIG=$(BLENDER_HOME)/config BLENDER_USER_SCRIPTS=$(BLENDER_HOME)/scripts \
	  $(BLENDER) -b --factory-startup --python-exit-code 1 --python tests/blender/addon_test.py -- \
	  $(abspath $(BUILD))/qx32100_material.zip $(abspath $(BUILD))
	BLENDER_USER_CONFIG=$(BLENDER_HOME)/config BLENDER_USER_SCRIPTS=$(BLENDER_HOME)/scripts \
	  $(BLENDER) -b --factory-startup --python-exit-code 1 --python tests/blender/gltf_import_test.py -- \
	  $(abspath $(BUILD))/tools/qxtex/qxtex

# The package's overhead against the C drawing, and four Python threads.
bench-python: python
	$(PYTHON_VENV)/bin/python bench/python_render.py

# A data set of 2,000 images of 256 x 256 from 8 presets: the local batch
# against a thread pool of render calls, 8 Dask process workers against one.
bench-batch: python
	$(PYTHON_VENV)/bin/python bench/batch_scale.py

# qxtex serve under seven hostile clients and a hundred slow sockets: the
# valid client's latencies and the server's peak memory against its budget.
bench-serve: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target qxtex -j $(JOBS)
	/usr/bin/python3 bench/serve_hostile.py $(BUILD)/tools/qxtex/qxtex

# The editor page's preview latency in headless Chromium, input event to
# picture shown: single edits and drags of a four-layer tiling texture.
.PHONY: bench-editor
bench-editor: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target qxtex -j $(JOBS)
	/usr/bin/python3 bench/editor_latency.py $(BUILD)/tools/qxtex/qxtex

# Warnings are errors here (and in CI), never in a user's or a packager's build.
test: $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DQX_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DQX_SANITIZE=ON -DQX_BUILD_BENCH=OFF"

# The tests that run the library on many threads at once, under
# ThreadSanitizer, and the editor server's tests against a qxtex built with
# it: only their programs are built. They run without address randomisation,
# which some kernels set wider than the sanitizer's memory layout allows.
# scripts/tsan.supp leaves out what the uninstrumented HTTP library does inside.
TSAN_TESTS = ^(ManyHosts|PreserveSlot|FailureHook|Threads|PixelThreads|Maps|Relief)\.|^tools\.serve$$
tsan: | deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TSAN=ON -DQX_WERROR=ON \
	  -DQX_BUILD_BENCH=OFF -DQX_BUILD_EXAMPLES=OFF $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target qx_test_threads qx_test_render qxtex
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/scripts/tsan.supp $(TSAN_OPTIONS)" setarch -R \
	  ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# The readers fuzzed for FUZZ_TIME seconds each (clang, libFuzzer, sanitizers).
fuzz: | deps
	scripts/fuzz.sh $(FUZZ_TIME)

# The golden-image tests of an unoptimised build with each compiler: pictures
# are the same bytes at every optimisation level.
golden-O0: | deps
	scripts/golden_O0.sh

# The golden-image tests and the allocation-failure table of the build that
# `make test` made, once on each SIMD path this machine has (QX_SIMD).
simd-targets:
	scripts/simd_targets.sh $(BUILD)

clean:
	rm -rf build build-sanitize build-tsan build-release build-clang build-fuzz build-debug-gcc build-debug-clang
