module top(input a, output y);
  NAND2 u[1:0] (a, a, y);
endmodule
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
