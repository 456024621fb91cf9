module top(input a, output y);
  supply1 vdd;
  NAND2 u(.A(a), .B(vdd), .Y(y));
endmodule
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
