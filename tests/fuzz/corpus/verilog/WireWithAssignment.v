module top(input a, output y);
  wire n = a;
  TIEHI t(.Y());
  NAND2 g(.A(n), .B(n), .Y(y));
endmodule
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
