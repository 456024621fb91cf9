module top(input wire [1:0] d, input s, output y);
  MUX2V m(.D(d), .S(s), .Y(y));
endmodule
module NAND2(input A, B, output Y); endmodule
module MUX2V(input [1:0] D, input S, output Y); endmodule
