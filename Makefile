# The README's two commands: `make demo` and `make test`. Both install what is
# missing, build, and then run.
BUILD ?= build
BENCH_BUILD ?= build-release
JOBS  ?= $(shell nproc)
# The static release build: `make static` gives $(STATIC)/quillon, `make
# package` the Debian package beside it.
STATIC ?= build-static
STATIC_PACKAGES = dpkg-dev autoconf automake libtool libicu-dev zlib1g-dev liblzma-dev

.PHONY: all deps build demo test bench static package clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/quillon -xsl examples/test.xsl -xml examples/test.xml -html $(BUILD)/test.html
	@echo "demo page written to $(BUILD)/test.html"

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Benchmarks want an optimised build of their own.
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target string_bench
	$(BENCH_BUILD)/bench/string_bench $(BENCH_ARGS)

static:
	@scripts/install-deps.sh $(STATIC_PACKAGES)
	scripts/build-static-deps.sh $(STATIC)/deps
	cmake -S . -B $(STATIC) -DQUILLON_STATIC=ON -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build $(STATIC) -j $(JOBS) --target quillon
	@echo "static executable: $(STATIC)/quillon"

package: static
	cd $(STATIC) && cpack
	@ls $(STATIC)/*.deb

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) $(STATIC)
