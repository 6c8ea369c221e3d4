# The README's two commands: `make demo` and `make test`. Both install what is
# missing, build, and then run.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps build demo test clean bench-xslt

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

# Times quillon against xsltproc; writes bench/results.md and bench/results.png.
bench-xslt: build
	bench/xslt-bench.sh $(BUILD)/quillon

clean:
	rm -rf $(BUILD)
