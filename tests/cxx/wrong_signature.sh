#!/usr/bin/env bash
# A handler whose member carries a slot's name with another type hides the slot's virtual function,
# which would then never be called: handing such a class to Api::Start must fail to compile, with a
# diagnostic naming the slot. The right shapes beside them must compile, so that a failure is the
# check's and not the harness's, and without a warning: the header itself is warning-free under
# each compiler. Run with the build's compiler, and with clang++ too when present.
#   wrong_signature.sh <C++ compiler> <include dir> <generated include dir>
set -uo pipefail
cxx=$1 include=$2 generated=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# slot | members of the handler class | expected: "fails" or "builds"
cases=(
  'OnRtnConnected|void OnRtnConnected() const {}|fails'
  'OnRtnS13_TWAPOrder|void OnRtnS13_TWAPOrder(const S13TwapOrderRecord& order) { (void)order; }|fails'
  'OnRspLoginStock|void OnRspLoginStock(bool ok, int platform, std::string error) { (void)ok; (void)platform; (void)error; }|fails'
  'OnRspLoginStock|private: void OnRspLoginStock(bool, int32_t, const char*) override {}|fails'
  'OnRtnConnected|void OnRtnConnected() override {}|builds'
  'OnRtnConnected|void OnRtnConnected() override {} void OnRtnConnected(int) {}|builds'
  'OnRtnS13_TWAPOrder|using tarnel::Spi::OnRtnS13_TWAPOrder; void OnRtnS13_TWAPOrder(const S13TwapOrderRecord&) {}|builds'
)

compilers=("$cxx")
if command -v clang++ >/dev/null && [[ $(basename "$cxx") != clang++* ]]; then compilers+=(clang++); fi

failures=0
n=0
for compiler in "${compilers[@]}"; do
  for standard in 17 20; do
    for c in "${cases[@]}"; do
      IFS='|' read -r slot members expected <<< "$c"
      n=$((n + 1))
      cat > "$tmp/case$n.cpp" <<SOURCE
#include <tarnel/tarnel.hpp>
#include <string>
struct Handler : tarnel::Spi {
  $members
};
int main() {
  Handler handler;
  tarnel::Api api;
  return api.Start(handler, "127.0.0.1", 1, 1, "u") == 0 ? 0 : 1;
}
SOURCE
      if "$compiler" -std=c++$standard -Wall -Wextra -Werror -pedantic-errors -fsyntax-only -I "$include" \
        -I "$generated" "$tmp/case$n.cpp" \
        > "$tmp/out$n" 2>&1; then
        result=builds
      else
        result=fails
      fi
      if [[ $result != "$expected" ]]; then
        echo "FAIL ($compiler, C++$standard): '$members' $result, expected it $expected"
        head -n 20 "$tmp/out$n"
        failures=$((failures + 1))
      elif [[ $result == fails ]] && ! grep -q "$slot: the handler class declares a member of this name" "$tmp/out$n"; then
        echo "FAIL ($compiler, C++$standard): '$members' fails without naming $slot:"
        head -n 20 "$tmp/out$n"
        failures=$((failures + 1))
      fi
    done
  done
done
((failures == 0)) && echo "every case as expected with: ${compilers[*]}"
exit $((failures > 0))
