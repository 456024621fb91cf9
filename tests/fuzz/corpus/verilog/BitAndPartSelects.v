module top(input [3:0] a, output [1:0] y);
  NAND2 u1(.A(a[3]), .B(a[0]), .Y(y[1]));
  MUX2V u2(.D(a[2:1]), .S(a[0]), .Y(y[0]));
endmodule
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
