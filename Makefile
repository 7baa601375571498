# The two commands: `make run` builds and starts the calendar, `make test` builds and passes every test.
BUILD       ?= build
DEBUG_BUILD ?= build-debug
GENERATOR   := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build debug run test clean

all: build

build:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

debug:
	@test -f $(DEBUG_BUILD)/CMakeCache.txt || cmake -S . -B $(DEBUG_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKESTRO1_SANITIZE=ON
	cmake --build $(DEBUG_BUILD) -j $(JOBS)

run: build
	./$(BUILD)/kestro1 $(ARGS)

# Unit and in-process tests under AddressSanitizer and UndefinedBehaviorSanitizer, then the whole
# suite (in-process and end-to-end) on the optimised binary that `make run` starts.
test: build debug
	ctest --test-dir $(DEBUG_BUILD) -L unit --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(DEBUG_BUILD)
