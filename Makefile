# The two commands: `make run` builds and starts the calendar, `make test` builds and passes every test
# (./make.sh run and ./make.sh test on a machine without make: it installs make, then runs these).
# Each target first asks tools/packages.sh for the Debian packages it needs (installing what is
# missing where apt-get can, else stopping with the command to run).
BUILD       ?= build
DEBUG_BUILD ?= build-debug
GENERATOR   := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)

BENCH_BUILD ?= build-bench-release
FUZZ_BUILD  ?= build-fuzz
FUZZ_SECONDS ?= 120
FUZZ_TARGETS := fuzz_line_editor fuzz_driver fuzz_frame_writer fuzz_key_decoder
PREFIX      ?= /usr/local
PICTURE     ?= docs/screen.svg
CLANG_FORMAT ?= clang-format
PACKAGES    := sh tools/packages.sh
# Where dpkg-buildflags is there (Debian and its derivatives), the optimised tree is built with the
# compiler and linker flags of the Debian package, all hardening on (fortified glibc calls, stack
# protector, BIND_NOW), so `make test` tests what `make install` installs. CMake reads them when
# it configures a fresh tree (make clean for a tree configured before).
BUILD_FLAG   = $(shell DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1))
BUILD_FLAGS  = $(if $(shell command -v dpkg-buildflags 2>/dev/null),CXXFLAGS="$(call BUILD_FLAG,CXXFLAGS) $(call BUILD_FLAG,CPPFLAGS)" LDFLAGS="$(call BUILD_FLAG,LDFLAGS)")
CONFIGURE    = $(BUILD_FLAGS) cmake -S . $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
RUN_CLANG_TIDY ?= run-clang-tidy
IWYU_TOOL   ?= iwyu_tool
SHELLCHECK  ?= shellcheck
STRICT_BUILD ?= build-strict

# The C++ sources of the tree (the build directories stand beside these folders, not in them).
SOURCE_DIRS := app bench calendar host kit output printer screen terminal tests tools virtual_machine
CXX_FILES    = $(shell find $(SOURCE_DIRS) -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
# Every shell script of the tree: the end-to-end tests, their helpers, the CI script, make.sh,
# the autopkgtests.
SHELL_FILES  = $(shell find $(SOURCE_DIRS) -name '*.sh' | LC_ALL=C sort) .ci/run make.sh \
  debian/tests/options debian/tests/year-sheet debian/tests/end-to-end

.PHONY: all build debug run test clean bench fuzz install uninstall package check-package check-installed picture format lint strict

all: build

# The optimised tree: the program alone, or with its tests once `make test` asked for them.
build:
	@test -f $(BUILD)/CMakeCache.txt || $(CONFIGURE) -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

# The Debug tree with AddressSanitizer and UndefinedBehaviorSanitizer, for the in-process tests.
debug:
	@test -f $(DEBUG_BUILD)/CMakeCache.txt || cmake -S . -B $(DEBUG_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKESTRO1_SANITIZE=ON -DKESTRO1_TESTS=ON
	cmake --build $(DEBUG_BUILD) -j $(JOBS)

run:
	@$(PACKAGES) run
	@$(MAKE) --no-print-directory build
	./$(BUILD)/kestro1 $(ARGS)

# The in-process tests under AddressSanitizer and UndefinedBehaviorSanitizer, then the whole suite
# on the optimised binary that `make run` starts: in-process tests, then the end-to-end tests two at
# a time, so that busy in-process tests never starve a terminal waiting for its screen. The tests
# set their own locale (C.UTF-8), whatever LANG says.
test:
	@$(PACKAGES) test
	@grep -qx 'KESTRO1_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || $(CONFIGURE) -B $(BUILD) -DKESTRO1_TESTS=ON
	@$(MAKE) --no-print-directory build debug
	ctest --test-dir $(DEBUG_BUILD) -L unit --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD) -L unit --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD) -L e2e --output-on-failure -j 2

clean:
	rm -rf $(BUILD) $(DEBUG_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(STRICT_BUILD)

# The libFuzzer targets (clang, with both sanitizers), each fuzzed for FUZZ_SECONDS from its seeds.
fuzz:
	@$(PACKAGES) fuzz
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRO1_SANITIZE=ON -DKESTRO1_TESTS=ON -DKESTRO1_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/artifacts && \
	  $(FUZZ_BUILD)/tests/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -max_len=1024 -len_control=0 \
	    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t- \
	    $(FUZZ_BUILD)/corpus/$$t tests/fuzz/seeds/$$t || exit 1; \
	done

# Benchmarks (not part of `make test`): an optimised build of its own with Google Benchmark, then
# the in-process sheet figures and the whole-process figures beside cal and calcurse, as one table.
bench:
	@$(PACKAGES) bench
	@test -f $(BENCH_BUILD)/CMakeCache.txt || cmake -S . -B $(BENCH_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRO1_BENCH=ON -DKESTRO1_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	python3 bench/run_bench.py --kestro1 $(BENCH_BUILD)/kestro1 --sheet-bench $(BENCH_BUILD)/bench/kestro1_sheet_bench \
	  --floors $(BENCH_BUILD)/bench

# `make install PREFIX=/opt/kestro1 DESTDIR=/tmp/stage`: the program (stripped, as in the .deb),
# its man page and its copyright and changelog.
install:
	@$(PACKAGES) run
	@$(MAKE) --no-print-directory build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# `make uninstall` with the PREFIX and DESTDIR of `make install`: removes what an install puts
# there, and its own folder of documents when that is left empty (bin/ and man/ stay). The list is derived afresh, from an install into a
# scratch folder, so it needs no manifest of an earlier install (which `make clean` removes).
uninstall:
	@$(MAKE) --no-print-directory build
	@scratch=$$(mktemp -d) && trap 'rm -rf "$$scratch"' EXIT && \
	DESTDIR="$$scratch" cmake --install $(BUILD) --prefix "$(PREFIX)" > /dev/null && \
	cd "$$scratch" && find . ! -type d | LC_ALL=C sort | while read -r file; do \
	  installed="$(DESTDIR)$${file#.}"; \
	  if [ -e "$$installed" ] || [ -L "$$installed" ]; then echo "rm $$installed"; rm -f "$$installed" || exit 1; fi; \
	done && find . -type d -name kestro1 | while read -r folder; do \
	  rmdir "$(DESTDIR)$${folder#.}" 2> /dev/null || true; \
	done

# The Debian package (debian/), built by dpkg-buildpackage from a copy of the tree in
# $(PACKAGE_DIR): the source package and kestro1_<version>_<arch>.deb beside it. The tests run
# during the build unless DEB_BUILD_OPTIONS has nocheck (`make package DEB_BUILD_OPTIONS=nocheck`).
PACKAGE_DIR ?= $(BUILD)/package
# What the copy leaves out, as .gitignore does: the build trees (this one wherever it is), the
# trees of a dpkg-buildpackage run in place, year sheets and Python's byte code.
PACKAGE_LEAVES_OUT := ./build ./build-* ./$(BUILD) ./obj-* ./debian/.debhelper ./debian/kestro1 \
  RUVAVADU.TXT __pycache__ *.pyc
PACKAGE_VERSION = $(shell dpkg-parsechangelog -S Version)
package:
	@$(PACKAGES) package $(if $(filter nocheck,$(DEB_BUILD_OPTIONS)),,test)
	rm -rf $(PACKAGE_DIR) && mkdir -p $(PACKAGE_DIR)/kestro1-$(PACKAGE_VERSION)
	tar -c --exclude-vcs $(foreach pattern,$(PACKAGE_LEAVES_OUT),--exclude='$(pattern)') -f - . | \
	  tar -x -C $(PACKAGE_DIR)/kestro1-$(PACKAGE_VERSION)
	cd $(PACKAGE_DIR)/kestro1-$(PACKAGE_VERSION) && \
	  DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" dpkg-buildpackage -us -uc

# The source and binary packages as Debian's own checker, lintian, sees them (pedantic): no error
# and no warning. lintian leaves its scratch databases in TMPDIR, so it gets a directory of its
# own, removed however it ends.
check-package: package
	@scratch=$$(mktemp -d) && trap 'rm -rf "$$scratch"' EXIT && \
	TMPDIR="$$scratch" lintian --pedantic --info --fail-on error,warning $(PACKAGE_DIR)/kestro1_$(PACKAGE_VERSION)_*.changes

# The autopkgtest of debian/tests/control on the package `make package` built, on this machine
# (-- null): autopkgtest installs the package here, with the packages the tests depend on, so
# this is for CI and machines of one's own, as root. The package is removed again afterwards,
# unless kestro1 was installed before the check ran.
REMOVE_TESTED_PACKAGE = [ "$$before" = "ii " ] || { if [ "$$(id -u)" = 0 ]; then dpkg -r kestro1; \
  else sudo -n dpkg -r kestro1; fi; } > /dev/null 2>&1 || true
check-installed:
	@$(PACKAGES) autopkgtest
	@ls $(PACKAGE_DIR)/kestro1_$(PACKAGE_VERSION)_*.changes > /dev/null || { echo "make package first"; exit 1; }
	@scratch=$$(mktemp -d) && \
	before=$$(dpkg-query -W -f='$${db:Status-Abbrev}' kestro1 2> /dev/null || true) && \
	trap 'rm -rf "$$scratch"; $(REMOVE_TESTED_PACKAGE)' EXIT && \
	autopkgtest -o "$$scratch/out" $(PACKAGE_DIR)/kestro1_$(PACKAGE_VERSION)_*.changes -- null

# The README's picture of the calendar screen, drawn by the program on the virtual machine.
picture: build
	./$(BUILD)/tools/screen_picture $(PICTURE)

# Formats every C++ file of the tree by .clang-format.
format:
	$(CLANG_FORMAT) -i $(CXX_FILES)

# The product code built with the strict warnings as errors (KESTRO1_STRICT; tests not built).
strict:
	@$(PACKAGES) run
	@test -f $(STRICT_BUILD)/CMakeCache.txt || cmake -S . -B $(STRICT_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKESTRO1_STRICT=ON -DKESTRO1_TESTS=OFF
	cmake --build $(STRICT_BUILD) -j $(JOBS)

# Every check the tree is kept clean of, each failing on its first finding: the layout
# (.clang-format), the direction of the includes (tools/check_layers.py, also the layers.* tests),
# the shell scripts (shellcheck, .shellcheckrc), the strict build, clang-tidy (.clang-tidy, the naming rule among its checks) and
# include-what-you-use (no include a file does not use; tools/iwyu.imp maps the private headers of
# glibc, libstdc++ and GoogleTest) over every translation unit of the build's
# compile_commands.json.
lint:
	@$(PACKAGES) lint test
	@$(MAKE) --no-print-directory strict
	@$(CONFIGURE) -B $(BUILD) -DKESTRO1_TESTS=ON > /dev/null  # compile_commands.json of every file
	@echo "lint: $(CLANG_FORMAT) --dry-run -Werror (every C++ file)"
	@$(CLANG_FORMAT) --dry-run -Werror $(CXX_FILES)
	@echo "lint: tools/check_layers.py (every include from the top, in the direction the libraries declare)"
	@python3 tools/check_layers.py
	@echo "lint: $(SHELLCHECK) (every shell script)"
	@$(SHELLCHECK) $(SHELL_FILES)
	@echo "lint: $(RUN_CLANG_TIDY) -p $(BUILD) (every translation unit; log in $(BUILD)/clang-tidy.log)"
	@$(RUN_CLANG_TIDY) -p $(BUILD) -quiet -j $(JOBS) > $(BUILD)/clang-tidy.log 2>&1 || \
	  { grep -v ' warnings\? generated\.$$' $(BUILD)/clang-tidy.log; exit 1; }
	@echo "lint: $(IWYU_TOOL) -p $(BUILD) (every translation unit: unused includes; log in $(BUILD)/iwyu.log)"
	@$(IWYU_TOOL) -p $(BUILD) -j $(JOBS) -- -Xiwyu --mapping_file=$(CURDIR)/tools/iwyu.imp \
	  -Xiwyu --no_fwd_decls -Xiwyu --no_comments > $(BUILD)/iwyu.log 2>&1 || { cat $(BUILD)/iwyu.log; exit 1; }
	@awk -v root=$(CURDIR)/ -f tools/unused_includes.awk $(BUILD)/iwyu.log
	@echo "lint: clean"
