BUILD ?= build
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 180
JOBS ?= $(shell nproc)

.PHONY: all deps frontend-deps build run test bench fuzz format clean

all: build

deps:
	scripts/install-deps

# The front end's npm packages (tsc, vite), which building needs; `make deps` does the rest.
frontend-deps:
	scripts/install-deps --frontend

build: frontend-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: deps build
	scripts/run-dev $(BUILD)

test: deps build
	scripts/run-tests $(BUILD)

# Every bench runs, even after one that could not measure; the target fails if any did.
BENCHES := startup-and-invoke idle-cpu population-generation analytics-draw export-large \
  assistant-threads copilot-panel
bench: deps build
	@failed=""; for b in $(BENCHES); do bench/$$b $(BUILD) || failed="$$failed $$b"; done; \
	if [ -n "$$failed" ]; then echo "bench: could not measure:$$failed" >&2; exit 1; fi

# libFuzzer harnesses (fuzz/*_fuzz.cpp) in a clang build of their own, each run FUZZ_SECONDS.
fuzz:
	scripts/install-deps --fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DCORVANE_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_harnesses
	scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# clang-format for C++ and Prettier for the front end, over every source file.
format: frontend-deps
	scripts/format

clean:
	rm -rf $(BUILD)
