module top(input a, output y);
  wire n, m, u, v;
  assign m = n, v = u;
  NAND2 g1(.A(a), .B(a), .Y(n));
  NAND2 g2(.A(m), .B(m), .Y(y));
endmodule
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
