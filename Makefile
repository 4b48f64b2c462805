# The two commands of the README: `make run` and `make test`. Both install what is missing first.
RELEASE_DIR := build/release
TEST_DIR    := build/asan
TSAN_DIR    := build/tsan
BENCH_DIR   := build/bench
JOBS        ?= 2

.PHONY: deps release run test tsan release-smoke format format-check shellcheck bench install clean

# Korvel's own sources and shell scripts, as the formatter and shellcheck see them.
SOURCES = $(shell git ls-files '*.cpp' '*.h')
SCRIPTS = $(shell git ls-files 'scripts/*.sh' 'tests/e2e/*' 'tests/*.sh' 'bench/*.sh' 'bench/*.bash' 'bench/soak/*') .ci/run

deps:
	bash scripts/install-deps.sh

# The shipped program is built with g++.
release: deps
	CC=gcc CXX=g++ cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j$(JOBS)

run: release
	./$(RELEASE_DIR)/src/korvel

# The format and the scripts first (seconds), then the tests under AddressSanitizer and UBSan
# (the benchmarks are built there too, so they keep up with the code, but not run; the sources
# changed since scripts/braces-base are checked for braces in that tree), the engine's under
# ThreadSanitizer, and last the shipped program itself.
test: deps format-check shellcheck
	CC=clang CXX=clang++ cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DKORVEL_SANITIZE=ON -DKORVEL_TESTS=ON -DKORVEL_BENCH=ON
	cmake --build $(TEST_DIR) -j$(JOBS)
	JOBS=$(JOBS) bash scripts/check-braces.sh $(TEST_DIR)
	bash scripts/test-env.sh ctest --test-dir $(TEST_DIR) --output-on-failure -j$(JOBS)
	$(MAKE) tsan
	$(MAKE) release-smoke

# The engine's tests under ThreadSanitizer, in a tree of their own (a minute or two).
tsan: deps
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DKORVEL_TSAN=ON -DKORVEL_TESTS=ON
	cmake --build $(TSAN_DIR) -j$(JOBS) --target korvel_engine_tests
	bash scripts/test-env.sh ctest --test-dir $(TSAN_DIR) --output-on-failure -j$(JOBS)

# The Release program as `make run` ships it: starts, plays a song into the test sink, ends on
# SIGTERM with exit code 0.
release-smoke: release
	KORVEL_BINARY_DIR=$(CURDIR)/$(RELEASE_DIR) bash scripts/test-env.sh bash tests/release_smoke.sh

format:
	clang-format -i $(SOURCES)

format-check: deps
	clang-format --dry-run --Werror $(SOURCES)

shellcheck: deps
	shellcheck -S warning $(SCRIPTS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF -DKORVEL_BENCH=ON
	cmake --build $(BENCH_DIR) -j$(JOBS)
	bash scripts/test-env.sh bash scripts/bench.sh $(BENCH_DIR)

install: release
	cmake --install $(RELEASE_DIR)

clean:
	rm -rf build
