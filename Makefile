# Kardo: the commands people type. CMake does the building.
JOBS ?= $(shell nproc)
RELEASE := build/release
PLAIN := build/plain
ASAN := build/asan
FUZZ := build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_SHORT_SECONDS ?= 12

.PHONY: all deps build run test bench fuzz fuzz-build fuzz-short clean

all: build

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKARDO_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS)

run: build
	cd assets && ../$(RELEASE)/app/kardo

test: deps
	cmake -S . -B $(PLAIN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARDO_BENCH=OFF -DKARDO_WERROR=ON
	cmake --build $(PLAIN) -j $(JOBS)
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DKARDO_SANITIZE=ON -DKARDO_BENCH=OFF -DKARDO_WERROR=ON
	cmake --build $(ASAN) -j $(JOBS)
	cd $(PLAIN) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz-short

bench: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKARDO_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS)
	@for b in $(RELEASE)/bench/*/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARDO_FUZZ=ON -DKARDO_TESTS=OFF -DKARDO_BENCH=OFF -DKARDO_WERROR=ON
	cmake --build $(FUZZ) -j $(JOBS)

fuzz: fuzz-build
	tools/run-fuzzers.sh $(FUZZ) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	tools/run-fuzzers.sh $(FUZZ) $(FUZZ_SHORT_SECONDS)

clean:
	rm -rf build
