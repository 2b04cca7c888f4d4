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
	cmake -S . -B $(PLAIN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARDO_BENCH=OFF
	cmake --build $(PLAIN) -j $(JOBS)
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DKARDO_SANITIZE=ON -DKARDO_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	cd $(PLAIN) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz-short

bench: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKARDO_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS)
	@for b in $(RELEASE)/bench/*/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARDO_FUZZ=ON -DKARDO_TESTS=OFF -DKARDO_BENCH=OFF
	cmake --build $(FUZZ) -j $(JOBS)

fuzz: fuzz-build
	tools/run-fuzzers.sh $(FUZZ) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	tools/run-fuzzers.sh $(FUZZ) $(FUZZ_SHORT_SECONDS)

clean:
	rm -rf build

# The browser build: build/web is a static folder (page, program, game files) for any web
# server; serve-web shows it on this machine (WEB_PORT, default 8000).
WEB := build/web
WEB_PORT ?= 8000
.PHONY: web serve-web
web: deps
	web/build.sh $(WEB) build/web-cmake
serve-web: web
	python3 web/serve.py $(WEB) $(WEB_PORT)

# The page against the native program: frame time, frame rate, processor, size.
.PHONY: bench-web
bench: bench-web
bench-web: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKARDO_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS)
	bench/web/run.sh $(RELEASE)/app/kardo
