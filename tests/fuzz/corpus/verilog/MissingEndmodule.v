module top(input a, output y);
  NAND2 u(a, a, y);
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
