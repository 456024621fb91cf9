module top(input a, output y, output z);
  MUX2V u1(.D({a, 1'b0}), .S(a), .Y(y));
  MUX2V u2(.D({2{a}}), .S(1'b1), .Y(z));
endmodule
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
