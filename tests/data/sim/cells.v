// Cells of tests/data/liberty/small.lib: the same network as cells.bench, in plain gates there.
module cells(a, b, c, s, r, clk, y1, sum, co, m, q, qn);
  input a, b, c, s, r, clk;
  output y1, sum, co, m, q, qn;
  wire n1;
  NAND2 u1(.A(a), .B(b), .Y(n1));
  AOI21 u2(.A(n1), .B(c), .C(s), .Y(y1));
  FA u3(.A(a), .B(n1), .CI(c), .S(sum), .CO(co));
  MUX2V u4(.D({a, n1}), .S(s), .Y(m));
  DFFR u5(.CLK(clk), .D(sum), .R(r), .Q(q), .QN(qn));
endmodule
