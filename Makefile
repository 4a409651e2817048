# The two commands of the README: `make run` starts the door in a LOCAL demo
# session, `make test` builds and runs the whole suite under the sanitizers.
BUILD      ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
DEMO       ?= demo
JOBS       ?= $(shell nproc)
# The end-to-end tests spend most of their time waiting on the door, so the
# suite runs twice as many tests at once as there are cores.
TEST_JOBS  ?= $(shell echo $$(( $$(nproc) * 2 )))
# ccache, where the machine has it, shares compiled objects between builds and
# checkouts (paths below the checkout are taken as relative).
CCACHE     := $(shell command -v ccache 2>/dev/null)
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
CMAKE_FLAGS := -G Ninja $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))

# `make install` puts qlist, QSORT, the manual page and the sysop's guide
# under PREFIX; DESTDIR stages them elsewhere (for packaging).
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all run test bench clean install uninstall package

all:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQLIST_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: all
	@mkdir -p $(DEMO)
	@for f in examples/*; do [ -e "$(DEMO)/$$(basename $$f)" ] || cp -r "$$f" $(DEMO)/; done
	cd $(DEMO) && PATH="$(CURDIR)/$(BUILD)/bin:$$PATH" "$(CURDIR)/$(BUILD)/bin/qlist" LOCAL

test:
	cmake -S . -B $(TEST_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DQLIST_SANITIZE=ON -DQLIST_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

bench:
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DQLIST_TESTS=OFF -DQLIST_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bin/run_benchmarks $(BENCH_BUILD)/bin

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD)

install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes exactly what `make install` with the same PREFIX and DESTDIR put
# there: the files are listed by installing into a scratch folder.
uninstall: all
	@stage=$$(mktemp -d) && trap 'rm -rf "$$stage"' EXIT && \
	DESTDIR="$$stage" cmake --install $(BUILD) --prefix "$(PREFIX)" >/dev/null && \
	cd "$$stage" && find . -type f -o -type l | while read -r f; do \
	  echo "-- Removing: $(DESTDIR)$${f#.}"; rm -f "$(DESTDIR)$${f#.}"; done && \
	find . -depth -type d -path '*/doc/qlist*' | while read -r d; do \
	  rmdir "$(DESTDIR)$${d#.}" 2>/dev/null || true; done

package: all
	cd $(BUILD) && cpack -G DEB
