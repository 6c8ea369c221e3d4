# The README's two commands: `make demo` and `make test`. Both install what is
# missing, build, and then run.
BUILD ?= build
BENCH_BUILD ?= build-release
JOBS  ?= $(shell nproc)
# The static release build: `make static` gives $(STATIC)/quillon, `make
# package` the Debian package beside it.
STATIC ?= build-static
STATIC_PACKAGES = dpkg-dev autoconf automake libtool libicu-dev zlib1g-dev liblzma-dev

.PHONY: all deps build demo test asan-build bench bench-xslt fuzz static package clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/quillon -xsl examples/test.xsl -xml examples/test.xml -html $(BUILD)/test.html
	@echo "demo page written to $(BUILD)/test.html"

# The whole suite twice: as built, and again built with AddressSanitizer
# (LeakSanitizer on) and UndefinedBehaviorSanitizer, where the command-line
# tests run the sanitized program. A sanitizer report exits 86, which no
# test expects from quillon. valgrind and the release checks (which install
# and link the libraries) run only on the plain build.
ASAN_BUILD  ?= build-asan
ASAN_FLAGS   = -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all
ASAN_ENV     = ASAN_OPTIONS=detect_leaks=1:exitcode=86 UBSAN_OPTIONS=print_stacktrace=1

test: build asan-build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(ASAN_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE 'valgrind|release'

asan-build: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BUILD_BENCH=OFF \
	  -DCMAKE_C_FLAGS="$(ASAN_FLAGS)" -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Fuzzes every target for FUZZ_SECONDS each with clang's libFuzzer and
# sanitizers, adding what it finds to fuzz/corpus/<target>/.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_FLAGS    = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
fuzz:
	@scripts/install-deps.sh clang-14 libclang-rt-14-dev
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF -DQUILLON_FUZZ=ON -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)"
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run-fuzzers.sh $(FUZZ_BUILD)

# Times quillon against xsltproc, both the static release program and a
# build on the shared libraries that xsltproc uses; writes bench/results.md
# and bench/results.png.
bench-xslt: static
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target quillon
	bench/xslt-bench.sh "quillon static=$(STATIC)/quillon" "quillon shared=$(BENCH_BUILD)/quillon"

# Benchmarks want an optimised build of their own.
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target string_bench
	$(BENCH_BUILD)/bench/string_bench $(BENCH_ARGS)

static:
	@scripts/install-deps.sh $(STATIC_PACKAGES)
	scripts/build-static-deps.sh $(STATIC)/deps
	cmake -S . -B $(STATIC) -DQUILLON_STATIC=ON -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build $(STATIC) -j $(JOBS) --target quillon quillon-plain
	@echo "static executable: $(STATIC)/quillon"

package: static
	cd $(STATIC) && cpack
	@ls $(STATIC)/*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(STATIC)
