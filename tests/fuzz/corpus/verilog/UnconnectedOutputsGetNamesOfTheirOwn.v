module top(input c, d, r, output q);
  DFFR f(.CLK(c), .D(d), .R(r), .Q(q), .QN());
endmodule
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
