# The README's two commands: `make demo` and `make test`. Both install what is
# missing, build, and then run.
BUILD ?= build
BENCH_BUILD ?= build-release
JOBS  ?= $(shell nproc)

.PHONY: all deps build demo test bench clean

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

clean:
	rm -rf $(BUILD) $(BENCH_BUILD)
