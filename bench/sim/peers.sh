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
trap 'rm -rf "$work"' EXIT
cd "$work"

seconds() { # the wall time of a command, in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

cp "$network" dut.aig
# ABC's Verilog keeps the inputs and outputs in the network's order, one port per bit.
berkeley-abc -q "read dut.aig; write_verilog dut.v" >/dev/null
inputs=$(awk '/^  input/{f=1} f{print} /;/{if(f) exit}' dut.v | tr ',' '\n' | grep -c '\\')
outputs=$(awk '/^  output/{f=1} f{print} /;/{if(f) exit}' dut.v | tr ',' '\n' | grep -c '\\')
python3 - "$inputs" "$vectors" >vectors.txt <<'PY'
import random, sys
inputs, count = int(sys.argv[1]), int(sys.argv[2])
random.seed(1)
for _ in range(count):
    print(''.join(random.choice('01') for _ in range(inputs)))
PY

printf '| program | what | wall time | vectors run |\n|---|---|---:|---:|\n'
ours=$(seconds "$sim" --vectors vectors.txt dut.aig)
printf '| quendral-sim | read, simulate, print | %.3f s | %d |\n' "$ours" "$vectors"
declare -A ratio

for peer in $peers; do
  case $peer in
  abc)
    t=$(seconds berkeley-abc -q "read dut.aig; strash; sim -m -F 1 -A vectors.txt")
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
    cat >main.cpp <<'CPP'
#include "Vdut.h"
#include <cstdio>
#include <fstream>
#include <string>
int main() {
    Vdut top;
    std::ifstream in("vectors.txt");
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        // Ports are set through the model's generated members by a generated setter.
        extern void apply(Vdut &, const std::string &);
        apply(top, line);
        top.eval();
        extern void print(Vdut &, std::string &);
        print(top, out);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}
CPP
    python3 - "$inputs" "$outputs" dut.v >ports.cpp <<'PY'
import re, sys
i, o, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
text = open(path).read()
def names(kind):
    m = re.search(r'^\s*' + kind + r'\s+(.*?);', text, re.S | re.M)
    return [n.strip() for n in m.group(1).split(',')]
def member(name):  # Verilator's mangling of an escaped identifier
    out = ''
    for c in name.lstrip('\\'):
        out += c if c.isalnum() or c == '_' else '__%02X' % ord(c)
    return out
print('#include "Vdut.h"\n#include <string>')
print('void apply(Vdut &t, const std::string &v) {')
for k, n in enumerate(names('input')):
    print(f'  t.{member(n)} = v[{k}] == \'1\';')
print('}\nvoid print(Vdut &t, std::string &out) {')
for n in names('output'):
    print(f'  out += t.{member(n)} ? \'1\' : \'0\';')
print("  out += '\\n';\n}")
PY
    start=$(date +%s.%N)
    verilator --cc --exe --build -O1 -j 1 --Mdir obj dut.v main.cpp "$work/ports.cpp" \
      -Wno-fatal -Wno-lint -Wno-style >verilator.log 2>&1 || { echo "| Verilator | failed, see the log | | |"; continue; }
    t_compile=$(echo "$(date +%s.%N) - $start" | bc -l)
    t=$(seconds obj/Vdut)
    printf '| Verilator | compile (apart) %.1f s; run | %.3f s | %d |\n' "$t_compile" "$t" "$vectors"
    ratio[Verilator]=$t
    ;;
  esac
done

echo
for peer in "${!ratio[@]}"; do
  printf '%s / quendral-sim: %.1fx\n' "$peer" "$(echo "${ratio[$peer]} / $ours" | bc -l)"
done
