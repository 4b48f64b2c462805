# The two commands of the README: `make run` and `make test`. Both install what is missing first.
RELEASE_DIR := build/release
TEST_DIR    := build/asan
TSAN_DIR    := build/tsan
BENCH_DIR   := build/bench
JOBS        ?= 2

.PHONY: deps release run test tsan bench install clean

deps:
	bash scripts/install-deps.sh

release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j$(JOBS)

run: release
	./$(RELEASE_DIR)/src/korvel

test: deps
	CC=clang CXX=clang++ cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DKORVEL_SANITIZE=ON -DKORVEL_TESTS=ON
	cmake --build $(TEST_DIR) -j$(JOBS)
	bash scripts/test-env.sh ctest --test-dir $(TEST_DIR) --output-on-failure -j$(JOBS)
	$(MAKE) tsan

# The engine's tests under ThreadSanitizer, in a tree of their own (a minute or two).
tsan: deps
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DKORVEL_TSAN=ON -DKORVEL_TESTS=ON
	cmake --build $(TSAN_DIR) -j$(JOBS) --target korvel_engine_tests
	bash scripts/test-env.sh ctest --test-dir $(TSAN_DIR) --output-on-failure -j$(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF -DKORVEL_BENCH=ON
	cmake --build $(BENCH_DIR) -j$(JOBS)
	bash scripts/test-env.sh bash scripts/bench.sh $(BENCH_DIR)

install: release
	cmake --install $(RELEASE_DIR)

clean:
	rm -rf build
