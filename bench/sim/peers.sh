#!/usr/bin/env bash
# Peers side by side: N random vectors (default 6,400) on one network (default EPFL hyp), end
# to end including reading, by quendral-sim, ABC's own simulation, Yosys eval, Icarus Verilog
# and Verilator (its compile time shown apart). Prints a Markdown table and the ratios.
#
#   bench/sim/peers.sh [BUILD_DIR] [NETWORK.aig]
#
# Yosys eval evaluates one vector per command; it and Icarus run a part of the vectors
# (YOSYS_VECTORS, ICARUS_VECTORS) and their time is scaled to all of them, which the table
# says. PEERS="abc yosys icarus verilator" picks peers.
set -euo pipefail

build=${1:-build}
network=${2:-tests/data/circuits/epfl/hyp.aig}
vectors=${VECTORS:-6400}
yosys_vectors=${YOSYS_VECTORS:-8}
icarus_vectors=${ICARUS_VECTORS:-$vectors}
peers=${PEERS:-abc yosys icarus verilator}
sim=$(realpath "$build/cli/quendral-sim")
network=$(realpath "$network")
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

seconds() { # the wall time of a command, in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

input_file="dut.${network##*.}"
cp "$network" "$input_file"
# ABC's Verilog keeps the inputs and outputs in the network's order, one port per bit.
berkeley-abc -q "read $input_file; write_verilog dut.v" >/dev/null
ports() { # how many ports the declaration of kind $1 (input, output) names
  awk "/^  $1/{f=1} f{print} /;/{if(f) exit}" dut.v | sed "s/^  $1//; s/;//" | tr ',' '\n' |
    grep -c '[^[:space:]]'
}
inputs=$(ports input)
outputs=$(ports output)
python3 - "$inputs" "$vectors" >vectors.txt <<'PY'
import random, sys
inputs, count = int(sys.argv[1]), int(sys.argv[2])
random.seed(1)
for _ in range(count):
    print(''.join(random.choice('01') for _ in range(inputs)))
PY

printf '| program | what | wall time | vectors run |\n|---|---|---:|---:|\n'
ours=$(seconds "$sim" --vectors vectors.txt "$input_file")
printf '| quendral-sim | read, simulate, print | %.3f s | %d |\n' "$ours" "$vectors"
declare -A ratio

for peer in $peers; do
  case $peer in
  abc)
    t=$(seconds berkeley-abc -q "read $input_file; strash; sim -m -F 1 -A vectors.txt")
    printf '| ABC sim | read, strash, simulate | %.3f s | %d |\n' "$t" "$vectors"
    ratio[ABC]=$t
    ;;
  yosys)
    head -n "$yosys_vectors" vectors.txt >yv.txt
    names=$(awk '/^  input/{f=1} f{print} /;/{if(f) exit}' dut.v | sed 's/^  input//; s/;//' |
      tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep .)
    mapfile -t name_list <<<"$names"
    {
      echo "read_verilog dut.v"
      while read -r line; do
        printf 'eval'
        for ((i = 0; i < ${#name_list[@]}; i++)); do printf ' -set %s %s' "${name_list[i]}" "${line:i:1}"; done
        printf '\n'
      done <yv.txt
    } >eval.ys
    echo "read_verilog dut.v" >read.ys
    t_all=$(seconds yosys -q -s eval.ys)
    t_read=$(seconds yosys -q -s read.ys)
    t=$(echo "$t_read + ($t_all - $t_read) * $vectors / $yosys_vectors" | bc -l)
    printf '| Yosys eval | read, then %d evals, scaled to %d | %.1f s | %d |\n' "$yosys_vectors" "$vectors" "$t" "$yosys_vectors"
    ratio[Yosys]=$t
    ;;
  icarus)
    head -n "$icarus_vectors" vectors.txt >iv.txt
    python3 - "$inputs" "$outputs" "$icarus_vectors" >tb.v <<'PY'
import sys
i, o, n = map(int, sys.argv[1:])
ports = ', '.join([f'v[{i-1-k}]' for k in range(i)] + [f'o[{o-1-k}]' for k in range(o)])
print(f'''module tb;
reg [{i-1}:0] mem [0:{n-1}];
reg [{i-1}:0] v;
wire [{o-1}:0] o;
dut d({ports});
integer k;
initial begin
  $readmemb("iv.txt", mem);
  for (k = 0; k < {n}; k = k + 1) begin v = mem[k]; #1 $display("%b", o); end
  $finish;
end
endmodule''')
PY
    sed -i 's/^module .*(/module dut (/' dut.v
    t_compile=$(seconds iverilog -o tb.vvp tb.v dut.v)
    t_run=$(seconds vvp -n tb.vvp)
    t=$(echo "$t_compile + $t_run * $vectors / $icarus_vectors" | bc -l)
    printf '| Icarus Verilog | compile %.1f s, run %d vectors %.1f s, scaled to %d | %.1f s | %d |\n' \
      "$t_compile" "$icarus_vectors" "$t_run" "$vectors" "$t" "$icarus_vectors"
    ratio[Icarus]=$t
    ;;
  verilator)
    sed -i 's/^module .*(/module dut (/' dut.v
    # A wrapper with one wide input and one wide output, so the model's ports need no names.
    python3 - "$inputs" "$outputs" >top.v <<'PY'
import sys
i, o = map(int, sys.argv[1:])
ports = ', '.join([f'v[{i-1-k}]' for k in range(i)] + [f'o[{o-1-k}]' for k in range(o)])
print(f'module top(input [{i-1}:0] v, output [{o-1}:0] o);\ndut d({ports});\nendmodule')
PY
    cat >main.cpp <<'CPP'
#include "Vtop.h"
#include <cstdio>
#include <fstream>
#include <string>
#include <type_traits>
// Ports up to 64 bits are integers in the model, wider ones arrays of 32-bit words.
template <typename Port> void setBit(Port &port, int bit, bool value) {
    if constexpr (std::is_integral_v<Port>) {
        const Port mask = Port(1) << bit;
        port = value ? port | mask : port & ~mask;
    } else {
        auto &word = port[bit / 32];
        word = value ? word | (1u << (bit % 32)) : word & ~(1u << (bit % 32));
    }
}
template <typename Port> bool bitOf(const Port &port, int bit) {
    if constexpr (std::is_integral_v<Port>)
        return (port >> bit & 1) != 0;
    else
        return (port[bit / 32] >> (bit % 32) & 1) != 0;
}
// Character c of a vector line is input c, the highest bit of v.
int main() {
    Vtop top;
    std::ifstream in("vectors.txt");
    std::string line, out;
    const int inputs = INPUTS, outputs = OUTPUTS;
    while (std::getline(in, line)) {
        for (int c = 0; c < inputs; ++c)
            setBit(top.v, inputs - 1 - c, line[c] == '1');
        top.eval();
        for (int c = 0; c < outputs; ++c)
            out += bitOf(top.o, outputs - 1 - c) ? '1' : '0';
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}
CPP
    start=$(date +%s.%N)
    verilator --cc --exe --build -O1 -j 1 --top-module top --Mdir obj top.v dut.v main.cpp \
      -CFLAGS "-DINPUTS=$inputs -DOUTPUTS=$outputs" -Wno-fatal -Wno-lint -Wno-style \
      >verilator.log 2>&1 || { echo "| Verilator | failed, see its log | | |"; continue; }
    t_compile=$(echo "$(date +%s.%N) - $start" | bc -l)
    t=$(seconds obj/Vtop)
    printf '| Verilator | compile (apart) %.1f s; run | %.3f s | %d |\n' "$t_compile" "$t" "$vectors"
    ratio[Verilator]=$t
    ;;
  esac
done

echo
for peer in "${!ratio[@]}"; do
  printf '%s / quendral-sim: %.1fx\n' "$peer" "$(echo "${ratio[$peer]} / $ours" | bc -l)"
done
