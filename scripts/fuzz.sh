#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/NAME_fuzz.cpp) with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer in build/fuzz, and runs each for a bounded
# time on a copy of its seed corpus (fuzz/corpus/NAME/), with the words of
# fuzz/NAME.dict when there is one. A crash, leak, hang
# over a second or failed check fails the run; the input is kept in
# build/fuzz/findings/. Skipped, with a message, where clang or libFuzzer is
# missing. GM_FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
secs=${GM_FUZZ_SECONDS:-20}
if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
  echo "== fuzz: skipped: clang is not installed (scripts/deps.sh installs clang)"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$work/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$work/probe.cpp" -o "$work/probe" >/dev/null 2>&1; then
  echo "== fuzz: skipped: clang cannot link libFuzzer (scripts/deps.sh installs libclang-rt-14-dev)"
  exit 0
fi
dir=build/fuzz
CC=clang CXX=clang++ cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGM_BUILD_FUZZ=ON -DGM_BUILD_TESTS=OFF -DGM_BUILD_BENCH=OFF >/dev/null
# Only the targets (and what they link), not the programs.
targets=$(for src in fuzz/*_fuzz.cpp; do basename "$src" .cpp; done)
cmake --build $dir -j "$(nproc)" --target $targets
mkdir -p $dir/findings
status=0
for src in fuzz/*_fuzz.cpp; do
  target=$(basename "$src" .cpp)
  name=${target%_fuzz}
  corpus=$work/corpus-$name
  mkdir -p "$corpus"
  [ -d fuzz/corpus/$name ] && cp fuzz/corpus/$name/* "$corpus"/ 2>/dev/null || true
  dict=()
  [ -f fuzz/$name.dict ] && dict=(-dict="$root/fuzz/$name.dict")
  echo "== fuzz: $target for ${secs}s"
  if ! (cd "$work" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$root/$dir/fuzz/$target" -max_total_time="$secs" -timeout=1 -rss_limit_mb=2048 -max_len=4096 \
        -artifact_prefix="$root/$dir/findings/$target-" -print_final_stats=1 "${dict[@]}" "$corpus" >"$work/$target.log" 2>&1); then
    tail -n 60 "$work/$target.log"
    echo "== fuzz: $target FOUND A PROBLEM (input kept in $dir/findings/)"
    status=1
  else
    grep -E "^stat::number_of_executed_units|^Done" "$work/$target.log" | tr '\n' ' '
    echo
    echo "== fuzz: $target found nothing"
  fi
done
exit $status
