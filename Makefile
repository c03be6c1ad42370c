BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench clean

all: build

deps:
	scripts/install-deps

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: deps build
	scripts/run-dev $(BUILD)

test: deps build
	scripts/run-tests $(BUILD)

bench: deps build
	bench/startup-and-invoke $(BUILD)
	bench/population-generation $(BUILD)
	bench/analytics-draw $(BUILD)

clean:
	rm -rf $(BUILD)
