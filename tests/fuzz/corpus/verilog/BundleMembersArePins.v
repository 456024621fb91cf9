module top(input a, output p, q);
  PAIR u(.A(a), .Q0(p), .Q1(q));
endmodule
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
