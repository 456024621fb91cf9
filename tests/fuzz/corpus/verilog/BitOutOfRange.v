module top(input [1:0] a, output y);
  NAND2 u(.A(a[2]), .B(a[0]), .Y(y));
endmodule
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
