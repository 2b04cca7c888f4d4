# Kardo: the commands people type. CMake does the building.
JOBS ?= $(shell nproc)
RELEASE := build/release
PLAIN := build/plain
ASAN := build/asan
FUZZ := build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_SHORT_SECONDS ?= 12
# make package ARCH=arm64 builds for another Debian architecture with Debian's cross
# compilers (cmake/toolchains/ARCH.cmake); empty for this machine's own.
ARCH ?=
PACKAGE := build/package$(if $(ARCH),-$(ARCH))
PREFIX ?= /usr/local

.PHONY: all deps deps-run deps-install deps-test deps-web deps-cross build run test bench fuzz
.PHONY: fuzz-build fuzz-short fuzz-service-check fuzz-coverage install uninstall package package-windows docs clean format test-clean-machine

all: build

# What each command needs, installed when missing (tools/install-deps.sh names the groups):
# playing needs only the compiler, CMake and SDL2.
deps:
	@tools/install-deps.sh
deps-run:
	@tools/install-deps.sh run
deps-install:
	@tools/install-deps.sh run install
deps-test:
	@tools/install-deps.sh run install test web
deps-web:
	@tools/install-deps.sh run web
deps-cross:
	@tools/install-deps.sh run install cross

build: deps-run
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKARDO_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS)

run: build
	cd assets && ../$(RELEASE)/app/kardo

test: deps-test
	cmake -S . -B $(PLAIN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARDO_BENCH=OFF -DKARDO_WERROR=ON
	cmake --build $(PLAIN) -j $(JOBS)
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DKARDO_SANITIZE=ON -DKARDO_BENCH=OFF -DKARDO_WERROR=ON
	cmake --build $(ASAN) -j $(JOBS)
	cd $(PLAIN) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz-short

# make test on a clean Debian 12 made with mmdebstrap, from a fresh clone of the current
# commit (as root; tools/clean-machine-test.sh says what it measures).
test-clean-machine:
	tools/clean-machine-test.sh

bench: deps-test
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKARDO_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS)
	@for b in $(RELEASE)/bench/*/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

fuzz-build: deps-test
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARDO_FUZZ=ON -DKARDO_TESTS=OFF -DKARDO_BENCH=OFF -DKARDO_WERROR=ON
	cmake --build $(FUZZ) -j $(JOBS)

fuzz: fuzz-build
	tools/run-fuzzers.sh $(FUZZ) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	tools/run-fuzzers.sh $(FUZZ) $(FUZZ_SHORT_SECONDS)

# The layout a continuous fuzzing service builds (fuzz/service/), built and run here as the
# service would, with libFuzzer and with AFL++; make test runs it too (ctest label fuzz).
FUZZ_SERVICE_SECONDS ?= 4
fuzz-service-check: deps-test
	tools/fuzz-service-check.sh build/fuzz-service $(FUZZ_SERVICE_SECONDS)

# Where the fuzzers reach: build/fuzz-coverage/report/index.html, summary.md (one page) and
# unreached.txt, after each fuzzer grew its corpus for FUZZ_COVERAGE_SECONDS.
FUZZ_COVERAGE_SECONDS ?= 60
fuzz-coverage: deps-test
	tools/fuzz-coverage.sh build/fuzz-coverage $(FUZZ_COVERAGE_SECONDS)

# make install [PREFIX=/usr/local] [DESTDIR=/scratch/root]
install: deps-install
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKARDO_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(RELEASE) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake -DACTION=install -DBUILD=$(RELEASE) -DPREFIX="$(PREFIX)" \
	  -P cmake/InstallTree.cmake

# make docs: the programmers' reference of the installed headers, as HTML.
docs: deps-install
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKARDO_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS) --target docs
	@echo "The reference: $(RELEASE)/reference/html/index.html"

# make uninstall [PREFIX=/usr/local] [DESTDIR=/scratch/root]: with the PREFIX and DESTDIR of
# the install, removes every file it put there and the folders it made that are now empty.
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DACTION=uninstall -DPREFIX="$(PREFIX)" -P cmake/InstallTree.cmake

# make package [ARCH=arm64] [MAINTAINER="Name <address>"]
# The Debian packages kardo and kardo-dev, in build/package/ (build/package-ARCH/ for
# another architecture), built with Debian's hardening flags for that architecture; the
# programs go to /usr/games, as Debian keeps games. Dependencies are found by
# dpkg-shlibdeps in the architecture's own libraries.
CROSS_TRIPLET := $(if $(ARCH),$(shell dpkg-architecture -a$(ARCH) -qDEB_HOST_MULTIARCH 2>/dev/null))
DEB_ENV := $(if $(ARCH),CC=$(CROSS_TRIPLET)-gcc dpkg-architecture -a$(ARCH) -c)
package: deps-install $(if $(ARCH),deps-cross)
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	CFLAGS="$$($(DEB_ENV) dpkg-buildflags --get CFLAGS) $$($(DEB_ENV) dpkg-buildflags --get CPPFLAGS)" \
	CXXFLAGS="$$($(DEB_ENV) dpkg-buildflags --get CXXFLAGS) $$($(DEB_ENV) dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$($(DEB_ENV) dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(PACKAGE) -DCMAKE_BUILD_TYPE=Release -DKARDO_TESTS=OFF -DKARDO_BENCH=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DKARDO_PACKAGE=ON \
	  $(if $(ARCH),-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchains/$(ARCH).cmake \
	    -DCMAKE_INSTALL_LIBDIR=lib/$(CROSS_TRIPLET)) \
	  $(if $(MAINTAINER),-DKARDO_MAINTAINER="$(MAINTAINER)")
	cmake --build $(PACKAGE) -j $(JOBS)
	cd $(PACKAGE) && $(DEB_ENV) cpack -G DEB
	@ls $(PACKAGE)/*.deb

# make package-windows: build/package-windows/kardo-VERSION-windows-x64.zip, every program
# as a Windows .exe built with mingw-w64, SDL2.dll from Debian's SDL2 source, the data,
# README.txt and the licences (tools/package-windows.sh).
package-windows: deps-run
	@tools/install-deps.sh windows
	JOBS=$(JOBS) tools/package-windows.sh build/package-windows

clean:
	rm -rf build

# make format [FORMAT_BASE=commit]: lays out the C++ lines changed since FORMAT_BASE (by
# default where the branch left main) as .clang-format says; the rest stays as written.
FORMAT_BASE ?=
format: deps-test
	tools/format.sh $(FORMAT_BASE)

# The browser build: build/web is a static folder for any web server (the game's page at
# its top, the editor's at edit/, each example's at examples/NAME/, their index at
# programs/); serve-web shows it on this machine (WEB_PORT, default 8000).
WEB := build/web
WEB_PORT ?= 8000
.PHONY: web serve-web
web: deps-web
	web/build.sh $(WEB) build/web-cmake
serve-web: web
	python3 web/serve.py $(WEB) $(WEB_PORT)

# The page against the native program: frame time, frame rate, processor, size; the pages
# and the window against their floors (BEFORE=FOLDER KARDO_BEFORE=BINARY add an earlier
# build's pages and program to that run).
.PHONY: bench-web
bench: bench-web
bench-web: deps-test
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKARDO_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS)
	bench/web/run.sh $(RELEASE)/app/kardo
