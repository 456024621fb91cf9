module top(input a, b, c, output s, co);
  FA fa(.A(a), .B(b), .CI(c), .S(s), .CO(co));
endmodule
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
