# The README's two commands: `make demo` (the program alone, built quietly,
# then the example page) and `make test` (everything, then every test). Each
# installs what it is missing first, with scripts/install-deps.sh.
BUILD ?= build
BENCH_BUILD ?= build-release
JOBS  ?= $(shell nproc)
# The static release build: `make static` gives $(STATIC)/quillon and its
# tarball (scripts/build-static.sh); PGO=OFF builds it without
# profile-guided optimisation. `make package` gives the Debian package of
# the ordinary, dynamically linked program in $(PACKAGE).
STATIC  ?= build-static
PGO     ?= ON
PACKAGE ?= build-package
# WERROR=ON turns compiler warnings in quillon's own code into errors (CI).
WERROR ?= OFF
CONFIG = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=$(WERROR)

.PHONY: all help deps build demo test test-build asan-build bench bench-xslt bench-batch fuzz static package \
  clean distclean

all: build

# The times are those of a busy two-core machine, with the packages installed.
help:
	@echo "make demo        the program alone, and examples/test.xml as a page (about 1 min)"
	@echo "make build       the program, its tests and benchmarks in $(BUILD)/ (a few minutes)"
	@echo "make test        two full builds, as built and with sanitizers, then every test;"
	@echo "                 the release checks need 'make static package' first (15-25 min)"
	@echo "make static      the static release program and its tarball in $(STATIC)/ (about 9 min;"
	@echo "                 PGO=OFF about 4)"
	@echo "make package     the Debian package in $(PACKAGE)/ (a few minutes)"
	@echo "make bench       the string library's benchmarks (a few minutes)"
	@echo "make bench-xslt  quillon against xsltproc, Xalan-C and Saxon-HE (hours;"
	@echo "                 BENCH_QUICK=1 about 80 s after the static build)"
	@echo "make bench-batch 2,000 small pages a run each, xargs -P 1, 2 and nproc, against xsltproc"
	@echo "                 (about 10 min after the static build)"
	@echo "make fuzz        every fuzz target for FUZZ_SECONDS (default 60) each"
	@echo "make clean       removes the builds but the static one, which takes longest"
	@echo "make distclean   removes every build, the static one included"

deps:
	@scripts/install-deps.sh build

build: deps
	cmake -S . -B $(BUILD) $(CONFIG)
	cmake --build $(BUILD) -j $(JOBS)

# Only the program, with its output in $(BUILD)/demo.log unless it fails.
demo: deps
	@mkdir -p $(BUILD)
	@echo "building quillon in $(BUILD)/ (log: $(BUILD)/demo.log)"
	@{ cmake -S . -B $(BUILD) $(CONFIG) && \
	   cmake --build $(BUILD) -j $(JOBS) --target quillon; } > $(BUILD)/demo.log 2>&1 || \
	 { cat $(BUILD)/demo.log; exit 1; }
	@$(BUILD)/quillon -xsl examples/test.xsl -xml examples/test.xml -html $(BUILD)/test.html
	@echo "The demo page is $(abspath $(BUILD))/test.html: open it in a web browser."

# The whole suite twice: as built, and again built with AddressSanitizer
# (LeakSanitizer on) and UndefinedBehaviorSanitizer, where the command-line
# tests run the sanitized program. A sanitizer report exits 86, which no
# test expects from quillon. valgrind, the release checks (which install
# and link the libraries) and the comparison with xsltproc (whose corpus the
# speed-up tests already run sanitized) run only on the plain build. The release checks
# of what has not been built are skipped, and the last line names them.
ASAN_BUILD  ?= build-asan
ASAN_FLAGS   = -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all
ASAN_ENV     = ASAN_OPTIONS=detect_leaks=1:exitcode=86 UBSAN_OPTIONS=print_stacktrace=1
CTEST        = ctest --output-on-failure --no-tests=error -j $(JOBS)

test: test-build asan-build
	$(CTEST) --test-dir $(BUILD) --output-log $(BUILD)/ctest.log
	$(ASAN_ENV) $(CTEST) --test-dir $(ASAN_BUILD) -LE 'valgrind|release|scripts|reference'
	@skipped=$$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (Skipped)$$/\1/p' $(BUILD)/ctest.log); \
	 [ -z "$$skipped" ] || echo "Skipped, for want of what they check: $$(echo $$skipped | sed 's/ /, /g')." \
	   "\`make static package test\` builds it and runs them."

test-build:
	@scripts/install-deps.sh test
	cmake -S . -B $(BUILD) $(CONFIG) -DQUILLON_BUILD_TESTS=ON -DQUILLON_BUILD_BENCH=ON \
	  -DQUILLON_STATIC_BUILD=$(abspath $(STATIC)) -DQUILLON_PACKAGE_BUILD=$(abspath $(PACKAGE))
	cmake --build $(BUILD) -j $(JOBS)

asan-build:
	@scripts/install-deps.sh test
	cmake -S . -B $(ASAN_BUILD) $(CONFIG) -DQUILLON_BUILD_TESTS=ON -DQUILLON_BUILD_BENCH=OFF \
	  -DCMAKE_C_FLAGS="$(ASAN_FLAGS)" -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Fuzzes every target for FUZZ_SECONDS each with clang's libFuzzer and
# sanitizers, adding what it finds to fuzz/corpus/<target>/.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_FLAGS    = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
fuzz:
	@scripts/install-deps.sh fuzz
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

# Many small pages, one run each, spread over the cores with xargs -P; writes
# bench/batch-results.md.
bench-batch: static
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target quillon
	bench/batch-bench.sh "quillon static=$(STATIC)/quillon" "quillon shared=$(BENCH_BUILD)/quillon"

# Benchmarks want an optimised build of their own.
bench:
	@scripts/install-deps.sh test
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target string_bench
	$(BENCH_BUILD)/bench/string_bench $(BENCH_ARGS)

static:
	@scripts/install-deps.sh static
	PGO=$(PGO) JOBS=$(JOBS) scripts/build-static.sh $(STATIC) \
	  -DCMAKE_BUILD_TYPE=Release -DQUILLON_WERROR=$(WERROR)
	@echo "static executable: $(STATIC)/quillon"
	@echo "with its manual page, README.md, docs/ and licences: $$(ls $(STATIC)/quillon-*.tar.gz)"

# Built with Debian's compiler and linker flags (hardening included), as a
# Debian package build would.
package:
	@scripts/install-deps.sh package
	DEB_BUILD_MAINT_OPTIONS=hardening=+all; export DEB_BUILD_MAINT_OPTIONS; \
	cmake -S . -B $(PACKAGE) -DCMAKE_BUILD_TYPE=Release -DQUILLON_DEB_PACKAGE=ON \
	  -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF -DQUILLON_WERROR=$(WERROR) \
	  -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(PACKAGE) -j $(JOBS)
	cd $(PACKAGE) && cpack
	@ls $(PACKAGE)/*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(PACKAGE)

distclean: clean
	rm -rf $(STATIC)
